// Fuzzes the language server: the first byte chooses what the rest is.
//
// Even: a stream from a client, after an initialize and the opening of a
// small game, framed or not: every message the server sends is framed JSON,
// and a request after the stream is still answered.
// Odd: the bytes of a document as they stand (bytes JSON could not carry
// too), asked for its diagnostics and for every answer at positions the
// bytes choose: each is JSON or a refusal, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lsp/lsp.h"

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

const std::string uri = "file:///fuzz/game.gloam";

// Every message on `out` is framed JSON; the replies to `id`, counted.
int checkOutput(const std::string& out, const std::string& id) {
    lsp::Framing framing{out};
    std::string body;
    int replies = 0;
    for (lsp::Framed f; (f = lsp::nextMessage(framing, body)) != lsp::Framed::INCOMPLETE;) {
        require(f == lsp::Framed::MESSAGE);
        const lsp::Json m = lsp::Json::parse(body, nullptr, false);
        require(m.is_object());
        if (m.contains("id") && m["id"] == id) ++replies;
    }
    require(framing.buffer.empty());
    return replies;
}

void stream(const std::string& bytes) {
    lsp::reset({});
    std::string out;
    lsp::handle(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})", out);
    lsp::handle(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":")" + uri +
                    R"(","version":1,"text":"location hall \"in a hall._\"\nobject lamp \"a lamp\" at hall\n"}}})",
                out);
    lsp::Framing framing{bytes};
    std::string body;
    for (lsp::Framed f; !lsp::state.exited && (f = lsp::nextMessage(framing, body)) != lsp::Framed::INCOMPLETE;) {
        if (f == lsp::Framed::MESSAGE) lsp::handle(body, out);
    }
    lsp::publishChanged(out, [] {});
    // Answered with a result, or with an error after an earlier shutdown.
    lsp::handle(R"({"jsonrpc":"2.0","id":"last","method":"shutdown"})", out);
    require(checkOutput(out, "last") >= 1);
}

void document(const std::string& bytes, unsigned char choice) {
    lsp::reset({});
    lsp::state.initialized = true;
    lsp::state.encoding = choice & 2 ? lsp::Encoding::UTF8 : lsp::Encoding::UTF16;
    lsp::Document d;
    d.uri = uri;
    d.file = lsp::pathOf(uri);
    d.text = lsp::textOf(bytes);
    lsp::state.documents.push_back(std::move(d));
    lsp::Document& doc = lsp::state.documents.back();
    const auto dump = [](const lsp::Json& j) { (void)j.dump(-1, ' ', false, lsp::Json::error_handler_t::strict); };
    dump(lsp::diagnosticsOf(doc));
    dump(lsp::documentSymbols(doc, {}));
    using Answer = lsp::Json (*)(lsp::Document&, const lsp::Json&);
    const Answer answers[] = {lsp::hover,  lsp::definition,    lsp::references, lsp::completion,
                              lsp::rename, lsp::prepareRename, lsp::codeActions};
    // Positions at a few of the bytes' own values, and one past the end.
    for (std::size_t i = 0; i < 4 && i < bytes.size(); ++i) {
        const unsigned line = static_cast<unsigned char>(bytes[i]) % 64;
        const unsigned character = static_cast<unsigned char>(bytes[bytes.size() - 1 - i]) % 128;
        const lsp::Json at = {{"line", line}, {"character", character}};
        const lsp::Json params = {{"textDocument", {{"uri", uri}}},
                                  {"position", at},
                                  {"newName", "renamed"},
                                  {"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", at}}},
                                  {"context", {{"includeDeclaration", true}}}};
        for (const Answer answer : answers) {
            try {
                dump(answer(doc, params));
            } catch (const lsp::Refused& refused) {
                require(!refused.message.empty());
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        document(bytes, data[0]);
    } else {
        stream(bytes);
    }
    return 0;
}
