// The cases of Tools/Refs/Engine/AgentView/av-view-model (Tests/Engine/AgentView/view-model.txt):
// every line is a kind word and its numbers.
#pragma once
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace avtest {

inline std::vector<std::vector<double>> ViewModelCases(const std::string& kind) {
    std::vector<std::vector<double>> out;
    std::ifstream in(VY_SOURCE_DIR "/Tests/Engine/AgentView/view-model.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string k;
        s >> k;
        if (k != kind) continue;
        std::vector<double> v;
        double x;
        while (s >> x) v.push_back(x);
        out.push_back(v);
    }
    return out;
}

}  // namespace avtest
