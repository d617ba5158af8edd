# The layers of the toolchain, lowest first. Each layer is one static library
# linked with the layer before it, and a file may include headers of its own
# layer and of the layers before it only: front <- sema <- codegen <- driver,
# and inside C generation types <- lower <- emit. tools/check_includes.cmake
# reads this list and fails the build on an include against it.
set(VYR_LAYERS support front sema codegen_types codegen_lower codegen_emit driver)

# Each layer's files: a folder ("front/"), or named files of one folder, where
# "codegen/tables" stands for codegen/tables.h and codegen/tables.cpp.
set(VYR_LAYER_support support/)
set(VYR_LAYER_front front/)
set(VYR_LAYER_sema sema/)
# C generation's types: language type -> C type, the run's tables and the
# sink C text goes to. Includes no lowering.
set(VYR_LAYER_codegen_types
  codegen/binding_keys codegen/c_names codegen/c_sink codegen/c_types codegen/context codegen/payload
  codegen/recorded_types codegen/tables)
# Lowering of expressions, statements, matches, calls, methods and prints,
# with the inference and the value helpers they ask for.
set(VYR_LAYER_codegen_lower
  codegen/binary_chain codegen/builtins codegen/chosen_function codegen/future_owner
  codegen/held_types
  codegen/infer codegen/lang_types codegen/lower codegen/lower_arms
  codegen/lower_builtin_method codegen/lower_call codegen/lower_control codegen/lower_match
  codegen/lower_method codegen/lower_postfix codegen/lower_print codegen/lower_stmt
  codegen/lower_value codegen/returned_payload codegen/string_owner codegen/value_helpers
  codegen/tuple_box codegen/vec_copy codegen/vector_expected)
# Emission: the file's layout, its items and the registration of the
# program's declarations.
set(VYR_LAYER_codegen_emit
  codegen/builtin_defs codegen/c_generator codegen/emit_item codegen/registration
  codegen/type_order)
set(VYR_LAYER_driver driver/)
