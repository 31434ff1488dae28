// A scratch folder for running an outside tool on test pixels.
#pragma once
#include "Tests/Support/TestScratch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class ImgTestDir {
public:
    ImgTestDir() : m_path(TestScratchMake("imgtest")) {}
    ~ImgTestDir() {
        if (getpid() == m_owner) TestScratchRemove(m_path);
    }
    void Write(const std::string& name, const std::vector<uint8_t>& data) const {
        std::ofstream f(m_path + "/" + name, std::ios::binary);
        f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    }
    std::vector<uint8_t> Read(const std::string& name) const {
        std::ifstream f(m_path + "/" + name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    // Runs a fixed command line inside the folder; true when it exits with 0.
    bool Run(const std::string& command) const {
        return !m_path.empty() && std::system(("cd '" + m_path + "' && " + command).c_str()) == 0;
    }

private:
    std::string m_path;
    pid_t       m_owner = getpid();
};
