// A scratch folder for running an outside tool on test pixels.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class ImgTestDir {
public:
    ImgTestDir() {
        char templ[] = "/tmp/imgtestXXXXXX";
        const char* made = mkdtemp(templ);
        m_path = made ? made : "";
    }
    ~ImgTestDir() {
        if (!m_path.empty())
            std::system(("rm -rf '" + m_path + "'").c_str());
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
};
