#pragma once
// The error log as the tests see it: each test starts from an empty log in its own working folder
// and looks for the exact lines the code under test reported.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace errorlog {

inline void clear() {
    std::remove("error.log");
}

inline std::vector<std::string> lines() {
    std::vector<std::string> result;
    std::ifstream in("error.log");
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

inline int count(const std::string& line) {
    const auto all = lines();
    return static_cast<int>(std::count(all.begin(), all.end(), line));
}

} // namespace errorlog
