/*
 * Hands the command line, without the program name, to the application and exits with Run's
 * result.
 */
#include "app/TarvelonApp.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    tarvelon::app::CTarvelonApp application(std::move(arguments));
    return application.Run(argc, argv);
}
