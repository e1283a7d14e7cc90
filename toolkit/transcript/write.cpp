// Writing what was played as a transcript that `gloam test` accepts as it is.
#include <ostream>
#include <sstream>

#include "transcript/transcript.h"

namespace transcript {

namespace {

void writeLines(const Reply& reply, std::ostream& out) {
    for (const std::string& line : reply.lines) out << escapeLine(line) << '\n';
}

}  // namespace

std::string write(const std::string& gamePath, std::time_t clock, const std::vector<RunScript>& runs,
                  const std::vector<RunResult>& played) {
    std::ostringstream out;
    out << "# Written by 'gloam record': read the replies before keeping them.\n";
    out << "@game " << gamePath << '\n';
    // The clock is always written, so the transcript passes whatever clock
    // `gloam test` is given.
    out << "@clock " << (runs.empty() || !runs[0].clock ? clock : *runs[0].clock) << '\n';
    for (std::size_t r = 0; r < runs.size() && r < played.size(); ++r) {
        if (r > 0) {
            out << "@restart\n";
            if (runs[r].clock) out << "@clock " << *runs[r].clock << '\n';
        }
        writeLines(played[r].opening, out);
        for (std::size_t k = 0; k < played[r].replies.size() && k < runs[r].steps.size(); ++k) {
            const Step& step = runs[r].steps[k];
            out << "> " << step.command << '\n';
            if (step.clock) out << "@clock " << *step.clock << '\n';
            writeLines(played[r].replies[k], out);
        }
    }
    return out.str();
}

}  // namespace transcript
