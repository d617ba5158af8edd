// The C names of generic instances ("Pair_Int" for Pair<Int>, "id_String"
// for id::<String>) and the names a program's items define in C, against
// which an instance's name must not clash.
#pragma once

#include <string>
#include <vector>

#include "front/ast.h"

namespace vyr::sema {

// The name of the instance of the generic item `name` for `type_args`: the
// name and each argument's part (type_arg_name), joined by "_".
std::string instance_name(const std::string& name, const std::vector<front::Type>& type_args);

// The C names the program's items define: functions, methods as
// "Type_method", extern functions, structs, enums and constants.
std::vector<std::string> declared_names(const std::vector<front::Item>& items);

}  // namespace vyr::sema
