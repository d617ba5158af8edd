/* Geodesy formulas: great-circle distance, the Web Mercator projection and its
 * inverse, and hillshade illumination. Angles are in degrees, distances in
 * kilometres, projected coordinates in metres. Everything here is static
 * inline and uses only the C math library. */
#ifndef SAMPLE_RT_GIS_H
#define SAMPLE_RT_GIS_H

#include <math.h>

#define VYR_GIS_PI 3.141592653589793
#define VYR_GIS_DEG_TO_RAD 0.017453292519943295
#define VYR_GIS_RAD_TO_DEG 57.29577951308232
#define VYR_GIS_EARTH_RADIUS_KM 6371.0
#define VYR_GIS_MERCATOR_RADIUS_M 6378137.0

/* Great-circle distance between two points on a sphere of 6371 km (haversine). */
static inline double rt_gis_distance_km(double lat1, double lon1, double lat2, double lon2) {
    double phi1 = lat1 * VYR_GIS_DEG_TO_RAD, phi2 = lat2 * VYR_GIS_DEG_TO_RAD;
    double half_dphi = (lat2 - lat1) * VYR_GIS_DEG_TO_RAD / 2.0;
    double half_dlambda = (lon2 - lon1) * VYR_GIS_DEG_TO_RAD / 2.0;
    double h = sin(half_dlambda) * (cos(phi1) * cos(phi2) * sin(half_dlambda)) +
               sin(half_dphi) * sin(half_dphi);
    /* Rounding can lift h of nearly antipodal points just above 1, where the
     * square root of 1 - h would give NaN. */
    if (h > 1.0) h = 1.0;
    double c = atan2(sqrt(h), sqrt(1.0 - h));
    return VYR_GIS_EARTH_RADIUS_KM * (c + c);
}

/* Web Mercator x of a longitude. */
static inline double rt_gis_web_mercator_x(double lon) {
    return VYR_GIS_PI * lon / 180.0 * VYR_GIS_MERCATOR_RADIUS_M;
}

/* Web Mercator y of a latitude (infinite at the poles). */
static inline double rt_gis_web_mercator_y(double lat) {
    double s = sin(VYR_GIS_PI * lat / 180.0);
    return log((1.0 + s) / (1.0 - s)) * (VYR_GIS_MERCATOR_RADIUS_M / 2.0);
}

/* Latitude of a Web Mercator point (reads only y). */
static inline double rt_gis_wgs84_lat(double x, double y) {
    (void)x;
    return VYR_GIS_RAD_TO_DEG *
           (2.0 * atan(exp(y / VYR_GIS_MERCATOR_RADIUS_M)) - 1.5707963267948966);
}

/* Longitude of a Web Mercator point (reads only x). */
static inline double rt_gis_wgs84_lon(double x, double y) {
    (void)y;
    return x / VYR_GIS_MERCATOR_RADIUS_M * VYR_GIS_RAD_TO_DEG;
}

/* Illumination between 0 and 1 of a surface with the given slopes, lit by a sun
 * at 45 degrees altitude and 315 degrees azimuth. */
static inline double rt_gis_hillshade(double dz_dx, double dz_dy) {
    double slope = atan(sqrt(dz_dx * dz_dx + dz_dy * dz_dy));
    double aspect = atan2(dz_dy, -dz_dx);
    double zenith = 0.7853981633974483, azimuth = 5.497787143782138;
    double value = cos(zenith) * cos(slope) + sin(zenith) * sin(slope) * cos(azimuth - aspect);
    return value < 0.0 ? 0.0 : value;
}

#endif /* SAMPLE_RT_GIS_H */
