// The key under which the file layer compares names on disk (UTF-8): a name found under one spelling is found
// under every spelling with the same key.
#pragma once

#include <string>

namespace platform::detail {

// name with its ASCII letters upper-cased and each character of CP932 that has two Unicode forms (〜 − ‖ ¢ £ ¬ —:
// the JIS form of a Japanese input method, the Windows form that CP932 converts to) in its Windows form; every
// other byte, one that is not UTF-8 included, as it is.
std::string NameKey(const std::string& name);

}  // namespace platform::detail
