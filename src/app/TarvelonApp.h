// The application object: the start and the end of the process.
#pragma once

#include "app/ProcessState.h"

#include <string>
#include <vector>

namespace tarvelon::app {

class CTarvelonApp
{
public:
    // arguments: the command line after the program name.
    explicit CTarvelonApp(std::vector<std::string> arguments);
    ~CTarvelonApp();

    // The whole life of the program; returns the process exit code.
    int Run(int& argc, char** argv);

private:
    std::vector<std::string> m_arguments;
    ProcessState m_state;
};

} // namespace tarvelon::app
