// A call into src/data, planted in the link checks' own libraries by
// tests/CMakeLists.txt: linked with what src/index may use it must fail,
// linked with what src/queries may use it must not.
#include "data/builders.h"

int planted_call() { return build_airport_file(STATION_LIST_FILE); }
