// Geodesy formulas: distances, the Web Mercator projection and its inverse, and
// hillshade, against known values.
#include <gtest/gtest.h>

#include <cmath>

#include "rt_gis.h"

namespace {

const double kPi = 3.141592653589793;

TEST(Gis, DistanceKm) {
    const struct {
        double lat1, lon1, lat2, lon2, km;
    } cases[] = {
        {37.7749, -122.4194, 37.7749, -122.4194, 0.0},
        {0, 0, 0, 180, 6371 * kPi},
        {0, 0, 0, -180, 6371 * kPi},
        {90, 0, -90, 0, 6371 * kPi},
        {37.7749, -122.4194, 34.0522, -118.2437, 559.120577},
        {34.0522, -118.2437, 37.7749, -122.4194, 559.120577},
        {0, 0, 0, 1, 6371 * kPi / 180},
        // Nearly antipodal: rounding lifts the haversine term just above 1.
        {-19.9, -176, 19.9, 4, 6371 * kPi},
    };
    for (const auto& c : cases) {
        double km = rt_gis_distance_km(c.lat1, c.lon1, c.lat2, c.lon2);
        EXPECT_NEAR(km, c.km, 5e-7) << c.lat1 << "," << c.lon1 << " " << c.lat2 << "," << c.lon2;
    }
}

TEST(Gis, WebMercatorAndItsInverse) {
    EXPECT_NEAR(rt_gis_web_mercator_x(180), 20037508.342789, 5e-7);
    EXPECT_NEAR(rt_gis_web_mercator_x(-122.4194), -13627665.271218, 5e-7);
    EXPECT_EQ(rt_gis_web_mercator_y(0), 0.0);
    EXPECT_NEAR(rt_gis_web_mercator_y(37.7749), 4547675.354341, 5e-7);
    EXPECT_NEAR(rt_gis_web_mercator_y(-37.7749), -4547675.354341, 5e-7);
    EXPECT_TRUE(std::isinf(rt_gis_web_mercator_y(90)));

    const struct {
        double lat, lon;
    } points[] = {{37.7749, -122.4194}, {34.0522, -118.2437}, {0, 0}, {-85, 179.999}, {60, -0.5}};
    for (const auto& p : points) {
        double x = rt_gis_web_mercator_x(p.lon), y = rt_gis_web_mercator_y(p.lat);
        EXPECT_NEAR(rt_gis_wgs84_lat(x, y), p.lat, 5e-7) << p.lat;
        EXPECT_NEAR(rt_gis_wgs84_lon(x, y), p.lon, 5e-7) << p.lon;
        // Each inverse reads only its own coordinate.
        EXPECT_EQ(rt_gis_wgs84_lat(0, y), rt_gis_wgs84_lat(x, y));
        EXPECT_EQ(rt_gis_wgs84_lon(x, 0), rt_gis_wgs84_lon(x, y));
    }
}

TEST(Gis, HillshadeStaysBetweenZeroAndOne) {
    const struct {
        double dz_dx, dz_dy, value;
    } cases[] = {
        {0, 0, std::cos(kPi / 4)},
        {0.05, 0.08, 0.639268},
        {1, 1, 0.0},  // steep and facing away from the sun: 0, never negative
        {100, 100, 0.0},
        {1, -1, 0.4082483},   // across the sun's direction
        {-1, -1, 0.9855986},  // facing the sun
    };
    for (const auto& c : cases) {
        double v = rt_gis_hillshade(c.dz_dx, c.dz_dy);
        EXPECT_NEAR(v, c.value, 5e-7) << c.dz_dx << "," << c.dz_dy;
        EXPECT_GE(v, 0.0);
        EXPECT_LE(v, 1.0);
    }
}

}  // namespace
