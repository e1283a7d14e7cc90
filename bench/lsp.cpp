// The language server's figures, in-process on its own handlers (the
// transport adds a copy of each message): a change to the demo checked and
// its diagnostics published, a 4 MiB document, answers on the demo, and a
// check made stale by a newer change dropped.
//
// usage: gloam_lspbench DEMO.gloam
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lsp/lsp.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

const std::string uri = "file:///bench/game.gloam";

std::string opened(const std::string& text) {
    return lsp::Json{
        {"jsonrpc", "2.0"},
        {"method", "textDocument/didOpen"},
        {"params", {{"textDocument", {{"uri", uri}, {"languageId", "gloam"}, {"version", 1}, {"text", text}}}}}}
        .dump();
}

std::string changed(const std::string& text, long version) {
    return lsp::Json{
        {"jsonrpc", "2.0"},
        {"method", "textDocument/didChange"},
        {"params", {{"textDocument", {{"uri", uri}, {"version", version}}}, {"contentChanges", {{{"text", text}}}}}}}
        .dump();
}

void start() {
    lsp::reset({});
    std::string out;
    lsp::handle(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})", out);
}

// From a message's arrival to its diagnostics on the way out, in ms.
double checkAndPublish(const std::string& message) {
    const Clock::time_point t = Clock::now();
    std::string out;
    lsp::handle(message, out);
    lsp::publishChanged(out, [] {});
    return millisecondsSince(t);
}

void row(const char* what, double value, const char* unit, const char* goal) {
    std::printf("%-44s %10.2f %-3s %s\n", what, value, unit, goal);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gloam_lspbench DEMO.gloam\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    const std::string demo = read.str();

    // Each change alternates between the demo and the demo with an error.
    start();
    checkAndPublish(opened(demo));
    std::string broken = demo;
    broken.replace(broken.find("get lantern"), 11, "get lanter");
    std::vector<double> times;
    for (long v = 2; v < 52; ++v) times.push_back(checkAndPublish(changed(v % 2 ? broken : demo, v)));
    std::sort(times.begin(), times.end());
    row("demo change, checked and published: median", times[times.size() / 2], "ms", "(goal: under 50)");
    row("demo change, checked and published: slowest", times.back(), "ms", "(goal: under 50)");

    // Requests on the demo, its analysis made already.
    const lsp::Json position = {{"textDocument", {{"uri", uri}}},
                                {"position", {{"line", 185}, {"character", 8}}},
                                {"context", {{"includeDeclaration", true}}}};
    for (const char* method : {"textDocument/hover", "textDocument/references", "textDocument/completion"}) {
        const Clock::time_point t = Clock::now();
        std::string out;
        for (int i = 0; i < 100; ++i) {
            lsp::handle(lsp::Json{{"jsonrpc", "2.0"}, {"id", i}, {"method", method}, {"params", position}}.dump(), out);
        }
        const std::string what = std::string(method).substr(13) + " on the demo, each";
        row(what.c_str(), millisecondsSince(t) / 100, "ms", "");
    }

    // 4 MiB: the demo again and again, and one location after another.
    std::string repeated;
    while (repeated.size() + demo.size() < 4 * 1024 * 1024) repeated += demo;
    std::string locations;
    for (int i = 0; locations.size() < 4 * 1024 * 1024 - 100; ++i) {
        locations += "location l" + std::to_string(i) + " \"in room " + std::to_string(i) + "._\"\n  north -> l" +
                     std::to_string(i + 1) + "\n";
    }
    for (const auto& [what, text] : {std::pair("4 MiB of the demo, opened and published", &repeated),
                                     std::pair("4 MiB of locations, opened and published", &locations)}) {
        start();
        row(what, checkAndPublish(opened(*text)) / 1000, "s", "(goal: under 3)");
    }

    // A change that comes while the demo is checked makes that check stale.
    start();
    std::string out;
    lsp::handle(opened(demo), out);
    bool once = false;
    lsp::publishChanged(out, [&] {
        if (!once) lsp::handle(changed(broken, 2), out);
        once = true;
    });
    std::printf("%-44s %10ld     (of %ld checks; the newer text published)\n", "stale checks dropped",
                lsp::state.dropped, lsp::state.dropped + lsp::state.published);
    return lsp::state.dropped == 1 && lsp::state.published == 1 ? 0 : 1;
}
