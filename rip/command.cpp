/*
 * Turns a command line into an exit status, by way of help, the version or a run. A wrong command
 * line gives 2 and an exception from the run gives 1; otherwise the run's own status is returned.
 */
#include "rip/command.h"

#include <algorithm>
#include <exception>

#include "rip/console.h"
#include "rip/options.h"
#include "rip/outputs.h"
#include "rip/rip_files.h"
#include "rip/sheet_file.h"

namespace rip {
namespace {

constexpr int kUsageError = 2;
constexpr int kFailed = 1;

int Run(const RipOptions& options, Console& console) {
    RefuseOutputsOverInputs(options);
    int status = 0;
    if (!options.files.empty() || options.watch) status = RipFiles(options, console);
    // The sheet is written even when RipFiles returns non-zero, and the higher status wins: 1 and
    // then 0 gives 1.
    if (options.sheet) status = std::max(status, WriteSheet(options, console));
    return status;
}

}  // namespace

int RunCommand(std::span<const char* const> arguments, std::ostream& out, std::ostream& err,
               bool errIsTerminal) {
    Command command;
    try {
        command = ParseCommandLine(arguments);
    } catch (const UsageError& error) {
        err << FromProgram(error.what()) << "\nTry '" << kProgramName << " --help'.\n";
        return kUsageError;
    }
    if (command.kind == Command::Kind::Help) {
        out << HelpText();
        return 0;
    }
    if (command.kind == Command::Kind::Version) {
        out << kProgramName << " " MOSARO_VERSION "\n";
        return 0;
    }
    try {
        // Declared inside the try, so that its destructor clears the progress bar before the
        // handler writes the error.
        Console console(out, err, errIsTerminal);
        return Run(command.options, console);
    } catch (const std::exception& error) {
        err << FromProgram(error.what()) << '\n';
        return kFailed;
    }
}

}  // namespace rip
