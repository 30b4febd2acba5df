// Dictionary and DictionaryEntryIterator (the module items of the dictionary family).
#pragma once

#include "py_ref.h"

namespace varezuzad::py {

int add_dictionary(PyObject* module);

}  // namespace varezuzad::py
