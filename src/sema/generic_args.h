// The type arguments of a call of a generic function that is written
// without them (`id(5)`, `first_of(v)`): each generic parameter takes the
// type that stands in its place in an argument's type.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "front/ast.h"

namespace vyr::sema {

// The type argument of each of `generics`, in order, found by laying each
// parameter type over its argument's type (`Vec<T>` over Array(Int) gives
// T = Int). A parameter that no argument fixes is Unknown.
std::vector<front::Type> infer_type_args(const std::vector<std::string>& generics,
                                         const std::vector<front::Type>& params,
                                         const std::vector<front::Type>& args);

// A value given for a parameter that names one of `generics`, which does
// not fit the parameter once the type arguments `bound` stand in its place:
// its position and the type it was to fit.
struct UnfitValue {
    std::size_t index;
    front::Type expected;
};

// The first value that names a type parameter already bound by an earlier
// value and does not fit it (`same(1, "x")` binds T to Int, and "x" is no
// Int). The number rule of a plain parameter holds: an Int stored where a
// Float is bound converts, a vector of the other number kind does not.
// Parameters that name no type parameter are compared by the caller; values
// beyond `params` are not compared.
std::optional<UnfitValue> first_unfit_value(const std::vector<std::string>& generics,
                                            const std::vector<front::Type>& params,
                                            const std::vector<const front::Expr*>& values,
                                            const std::vector<front::Type>& types,
                                            const std::vector<front::Type>& bound);

// Whether the type is Unknown or still names one of `generics` (or a Generic)
// anywhere: a call with such a type argument has no instance that C can be
// written for. An Unknown inside (the error side of `Ok(1)`) is allowed.
bool is_open_type(const front::Type& type, const std::vector<std::string>& generics);

// Whether the type is Unknown or holds an Unknown anywhere inside.
bool holds_unknown(const front::Type& type);

// Whether the type holds a function type with an Unknown in its parameter or
// result types: a closure whose parameter types nothing said, which has no C
// function pointer type.
bool holds_open_function(const front::Type& type);

}  // namespace vyr::sema
