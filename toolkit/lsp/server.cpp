// JSON-RPC 2.0 for the server: one handler per method in a sorted table,
// the documents the client has open, and the loop over the streams.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "fileio/fileio.h"
#include "language/library.h"
#include "lsp/lsp.h"

namespace lsp {

// The one state of the process: handlers, publishChanged and serve all read and change it without
// a lock, so they have to run on one thread.
State state;

namespace {

// The protocol's error codes.
constexpr int parseError = -32700;
// Used for JSON that is no object, for a method that is no string, and for requests that come
// after shutdown.
constexpr int invalidRequest = -32600;
constexpr int methodNotFound = -32601;
constexpr int invalidParams = -32602;
constexpr int serverNotInitialized = -32002;

// Only appends to `out`; the bytes reach the client when serve flushes. The order of the calls is
// therefore the order on the wire.
void send(std::string& out, const Json& message) {
    // Every text put in a message is valid UTF-8 already; the replacement
    // only guards against a slip.
    out += framed(message.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// Has no id, so the client sends no answer.
void notify(std::string& out, const std::string& method, Json params) {
    send(out, {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
}

// `at` and `get_ref` throw when a member is absent or of the wrong type, and handle turns that
// into an invalidParams error. The pointer leads into state.documents, so don't keep it while
// documents are opened or closed.
Document* documentOf(const Json& params) {
    const std::string& uri = params.at("textDocument").at("uri").get_ref<const std::string&>();
    for (Document& d : state.documents) {
        if (d.uri == uri) return &d;
    }
    return nullptr;
}

Document& openDocument(const Json& params) {
    Document* d = documentOf(params);
    // Caught in handle, which answers with this code and text if the message had an id.
    if (!d) throw Refused{invalidParams, "the document is not open"};
    return *d;
}

// ---- Handlers -------------------------------------------------------------------
// A request's handler returns its result; a notification's returns null.

Json initialize(const Json& params, std::string& out) {
    const Json* offered = nullptr;
    if (params.is_object()) {
        const Json capabilities = params.value("capabilities", Json::object());
        if (capabilities.is_object() && capabilities.contains("general") && capabilities["general"].is_object() &&
            capabilities["general"].contains("positionEncodings")) {
            // Points into `params` and not into `capabilities`, which is a copy that ends with
            // this block.
            offered = &params.at("capabilities").at("general").at("positionEncodings");
        }
    }
    // UTF-16 is what the protocol assumes when nothing else is agreed. UTF-8 is taken when
    // offered, since a character is then a byte and units and offsetOf need not walk the line.
    state.encoding = Encoding::UTF16;
    if (offered && offered->is_array() && std::find(offered->begin(), offered->end(), "utf-8") != offered->end()) {
        state.encoding = Encoding::UTF8;
    }
    state.initialized = true;
    // Definitions into the library then find nothing.
    if (!state.libraryProblem.empty()) {
        // Type 2 is a warning. It is appended before the reply to initialize, which handle adds
        // once this handler has returned.
        notify(out, "window/logMessage", {{"type", 2}, {"message", utf8(state.libraryProblem)}});
    }
    // The encoding named here must be the one in the state, because later positions are read and
    // written by it. A change kind of 1 asks the client for whole texts.
    return {{"capabilities",
             {{"positionEncoding", state.encoding == Encoding::UTF8 ? "utf-8" : "utf-16"},
              {"textDocumentSync", {{"openClose", true}, {"change", 1}}},
              {"hoverProvider", true},
              {"definitionProvider", true},
              {"referencesProvider", true},
              {"completionProvider", {{"triggerCharacters", {" "}}}},
              {"documentSymbolProvider", true},
              {"renameProvider", {{"prepareProvider", true}}},
              {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}}}},
            {"serverInfo", {{"name", "gloam"}, {"version", state.options.version}}}};
}

Json initialized(const Json&, std::string&) { return nullptr; }

// Only sets a flag: the loop runs on until exit or the end of the input, while handle refuses
// everything else.
Json shutdown(const Json&, std::string&) {
    state.shutdown = true;
    return nullptr;
}

Json exitServer(const Json&, std::string&) {
    state.exited = true;
    return nullptr;
}

Json didOpen(const Json& params, std::string&) {
    const Json& item = params.at("textDocument");
    const std::string& uri = item.at("uri").get_ref<const std::string&>();
    Document* d = documentOf(params);
    // Opening a URI that is already open replaces its text in place, so a URI has at most one
    // document.
    if (!d) {
        state.documents.push_back({});
        d = &state.documents.back();
    }
    d->uri = uri;
    // The library's copy on disk goes by the standard library's own file name and not by the path
    // of the copy.
    d->file = uri == state.libraryUri ? std::string(language::standardLibraryFile) : pathOf(uri);
    d->text = textOf(item.at("text").get<std::string>());
    d->version = item.value("version", 0L);
    // Nothing is checked here; publishChanged takes up the dirty documents when no message waits.
    d->dirty = true;
    return nullptr;
}

// Full sync: a change without a range is the whole text; one with a range
// (which a client may send all the same) replaces it.
Json didChange(const Json& params, std::string&) {
    Document& d = openDocument(params);
    // The changes apply in order, each to the text that the one before left, so a second range
    // refers to the text after the first change.
    for (const Json& change : params.at("contentChanges")) {
        std::string text = change.at("text").get<std::string>();
        if (change.contains("range")) {
            const auto from = placeOf(d.text, change["range"].at("start"), state.encoding);
            const auto to = placeOf(d.text, change["range"].at("end"), state.encoding);
            if (!from || !to) throw Refused{invalidParams, "a range is two positions"};
            const auto offset = [&](std::pair<int, int> p) {
                const std::size_t line = std::min(static_cast<std::size_t>(p.first - 1), d.text.starts.size() - 1);
                return std::min(
                    d.text.starts[line] + (line == 0 ? d.text.mark : 0) + static_cast<std::size_t>(p.second - 1),
                    d.text.bytes.size());
            };
            // An end before the start is raised to it, which makes the change an insertion;
            // otherwise the bytes between them would appear twice.
            const std::size_t a = offset(*from), b = std::max(a, offset(*to));
            text = d.text.bytes.substr(0, a) + text + d.text.bytes.substr(b);
        }
        // Finds the line starts anew, which the next change's placeOf depends on.
        d.text = textOf(std::move(text));
    }
    // With no whole number given, the version still goes up by one, because publishChanged tells a
    // newer text by its version alone.
    const auto version = params.at("textDocument").find("version");
    d.version = version != params.at("textDocument").end() && version->is_number_integer() ? version->get<long>()
                                                                                           : d.version + 1;
    d.dirty = true;
    return nullptr;
}

Json didClose(const Json& params, std::string& out) {
    // The reference is into `params`, so it is still good after the document is erased.
    const std::string& uri = params.at("textDocument").at("uri").get_ref<const std::string&>();
    const auto it =
        std::find_if(state.documents.begin(), state.documents.end(), [&](const Document& d) { return d.uri == uri; });
    if (it == state.documents.end()) return nullptr;
    state.documents.erase(it);
    // The empty list removes the diagnostics that the client still shows for the document.
    notify(out, "textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", Json::array()}});
    return nullptr;
}

Json ignored(const Json&, std::string&) { return nullptr; }

// A request about an open document, answered by one of the answers.
template <Json (*answer)(Document&, const Json&)>
Json about(const Json& params, std::string&) {
    // openDocument throws before the answer is called, so an answer can rely on an open document.
    return answer(openDocument(params), params);
}

// A handler is given `out` as well, so that it can send notifications of its own ahead of the
// reply.
struct Method {
    std::string_view name;
    Json (*handle)(const Json& params, std::string& out);
    bool request;  // answered with a result; a notification is not
};

// By name, sorted, so that a name has one row.
constexpr Method methods[] = {
    {"$/cancelRequest", ignored, false},
    {"$/setTrace", ignored, false},
    {"exit", exitServer, false},
    {"initialize", initialize, true},
    {"initialized", initialized, false},
    {"shutdown", shutdown, true},
    {"textDocument/codeAction", about<codeActions>, true},
    {"textDocument/completion", about<completion>, true},
    {"textDocument/definition", about<definition>, true},
    {"textDocument/didChange", didChange, false},
    {"textDocument/didClose", didClose, false},
    {"textDocument/didOpen", didOpen, false},
    {"textDocument/didSave", ignored, false},
    {"textDocument/documentSymbol", about<documentSymbols>, true},
    {"textDocument/hover", about<hover>, true},
    {"textDocument/prepareRename", about<prepareRename>, true},
    {"textDocument/references", about<references>, true},
    {"textDocument/rename", about<rename>, true},
    {"workspace/didChangeConfiguration", ignored, false},
};

// Checked while compiling, since methodNamed's binary search would miss rows that are out of
// order. The strict comparison also refuses a name that is there twice.
constexpr bool sortedAndUnique() {
    for (std::size_t i = 1; i < std::size(methods); ++i) {
        if (!(methods[i - 1].name < methods[i].name)) return false;
    }
    return true;
}
static_assert(sortedAndUnique(), "the methods are sorted by name, each once");

const Method* methodNamed(std::string_view name) {
    // lower_bound gives the first name not less than the one sought, so equality has to be tested:
    // "textDocument/foo" lands on "textDocument/hover" and is turned down.
    const auto it = std::lower_bound(std::begin(methods), std::end(methods), name,
                                     [](const Method& m, std::string_view n) { return m.name < n; });
    return it != std::end(methods) && it->name == name ? it : nullptr;
}

void reply(std::string& out, const Json& id, Json result) {
    send(out, {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

// JSON-RPC wants a null id when the request's own could not be read. The message must be valid
// UTF-8, so callers pass foreign text through utf8 first.
void fail(std::string& out, const Json& id, int code, const std::string& message) {
    send(out, {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

}  // namespace

// Must run before anything else is put in the state, as it throws away the documents, flags and
// library details of an earlier run.
void reset(const Options& options) {
    state = State{};
    state.options = options;
    state.library = textOf(std::string(language::standardLibrary()));
}

void handle(const std::string& body, std::string& out) {
    // With exceptions turned off, bad JSON gives a discarded value, which the next line answers.
    const Json message = Json::parse(body, nullptr, false);
    if (message.is_discarded()) return fail(out, nullptr, parseError, "the message is not JSON");
    if (!message.is_object()) return fail(out, nullptr, invalidRequest, "a message is a JSON object");
    const auto id = message.find("id");
    // Only whole numbers and strings count as ids; a message with a null or fractional id is
    // treated as one without.
    const bool hasId = id != message.end() && (id->is_number_integer() || id->is_string());
    const Json idValue = hasId ? *id : Json(nullptr);
    const auto name = message.find("method");
    // A reply to a request of the server's (it makes none) is let be.
    if (name == message.end()) return;
    if (!name->is_string()) return fail(out, idValue, invalidRequest, "the method is a string");
    const Method* method = methodNamed(name->get_ref<const std::string&>());
    if (!method) {
        // An unknown request gets an error, but an unknown notification is dropped, as nothing may
        // answer it.
        if (hasId) fail(out, idValue, methodNotFound, "no method '" + utf8(name->get<std::string>()) + "'");
        return;
    }
    if (method->request && !hasId) return;  // a request without an id could not be answered
    // Tested before the handler runs, so after shutdown even a second initialize is refused and
    // only exit gets through.
    if (state.shutdown && method->name != "exit") {
        if (hasId) fail(out, idValue, invalidRequest, "the server is shutting down");
        return;
    }
    if (!state.initialized && method->name != "initialize" && method->name != "exit") {
        if (hasId) fail(out, idValue, serverNotInitialized, "the server is not initialized");
        return;
    }
    // Absent params become null, on which a handler's `at` throws, so the client gets
    // invalidParams.
    const Json params = message.value("params", Json(nullptr));
    try {
        Json result = method->handle(params, out);
        if (method->request) reply(out, idValue, std::move(result));
    } catch (const Refused& refused) {
        if (hasId) fail(out, idValue, refused.code, refused.message);
    } catch (const Json::exception&) {
        // A member missing or of the wrong type.
        if (hasId) fail(out, idValue, invalidParams, "the params are not those of '" + std::string(method->name) + "'");
    }
}

// Checks each dirty document and sends its diagnostics, letting messages in after each check so
// that a long series of checks does not hold up replies. It goes by index because those messages
// can change the list.
void publishChanged(std::string& out, const std::function<void()>& handleWaiting) {
    for (std::size_t i = 0; i < state.documents.size(); ++i) {
        if (!state.documents[i].dirty) continue;
        // Copies, because handleWaiting may close the document and a reference into it would
        // dangle.
        const std::string uri = state.documents[i].uri;
        const long version = state.documents[i].version;
        Json diagnostics = diagnosticsOf(state.documents[i]);
        handleWaiting();
        // The messages handled may have closed, changed or reordered the documents.
        const auto it = std::find_if(state.documents.begin(), state.documents.end(),
                                     [&](const Document& d) { return d.uri == uri; });
        if (it == state.documents.end()) continue;
        // The diagnostics belong to a text that has since changed. They are thrown away, and the
        // document stays dirty and so is checked again.
        if (it->version != version) {
            ++state.dropped;
            // The largest value wraps to 0 at the loop's ++i, which is well defined for an
            // unsigned type.
            i = static_cast<std::size_t>(-1);  // from the start again: the newer text is checked
            continue;
        }
        it->dirty = false;
        ++state.published;
        notify(out, "textDocument/publishDiagnostics",
               {{"uri", uri}, {"version", version}, {"diagnostics", std::move(diagnostics)}});
        // Goes on from where the document is now, which need not be where it was before the
        // messages were handled.
        i = static_cast<std::size_t>(it - state.documents.begin());
    }
}

namespace {

// Whether bytes wait on the descriptor.
bool waiting(int input) {
    pollfd p{input, POLLIN, 0};
    // A timeout of 0 makes poll return at once. A hang-up counts as waiting, so that readSome is
    // called and finds the end of the input.
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP)) != 0;
}

// Reads what is there (blocking for at least a byte); false at the end.
bool readSome(int input, Framing& framing) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(input, buffer, sizeof buffer);
        // A signal interrupted the read before any byte came, so it is tried again; any other
        // error is treated as the end.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // A read may end in the middle of a message; the bytes gather in the framing until
        // nextMessage finds a whole one.
        framing.buffer.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
}

}  // namespace

int serve(int input, std::ostream& output, const Options& options) {
    reset(options);
    // Comes after reset, which would otherwise wipe the problem text and the URI. The problem is
    // kept for initialize to report, as the client can't be told before then.
    if (const auto copy = fileio::cachedCopy(options.libraryCopy, language::standardLibrary(), state.libraryProblem)) {
        state.libraryUri = uriOf(*copy);
    }
    Framing framing;
    bool ended = false;
    std::string out;
    const auto flush = [&] {
        if (out.empty()) return;
        output.write(out.data(), static_cast<std::streamsize>(out.size()));
        output.flush();
        // Without this the next flush would send the same messages again.
        out.clear();
    };
    // Handles every whole message in the buffer.
    const auto handleBuffered = [&] {
        std::string body;
        // Stops at the first incomplete message, or at exit, after which nothing more is handled.
        // Results other than a whole message are passed over.
        for (Framed f; !state.exited && (f = nextMessage(framing, body)) != Framed::INCOMPLETE;) {
            if (f == Framed::MESSAGE) handle(body, out);
        }
    };
    // Called by publishChanged between checks. The flush at its end sends the replies, and any
    // diagnostics already finished, before the next check starts.
    const auto handleWaiting = [&] {
        while (!ended && !state.exited && waiting(input)) {
            if (!readSome(input, framing)) ended = true;
            handleBuffered();
        }
        flush();
    };
    while (!ended && !state.exited) {
        handleBuffered();
        flush();
        if (state.exited) break;
        // Diagnostics wait until no message does: a burst of changes is
        // checked once, at its last text.
        if (!waiting(input)) {
            publishChanged(out, handleWaiting);
            flush();
        }
        // Exit may have been handled inside publishChanged; without this test readSome would block
        // for input that may never come.
        if (state.exited) break;
        if (!readSome(input, framing)) ended = true;
    }
    handleBuffered();
    flush();
    // The protocol wants 0 only when shutdown came before exit. An input that ends without a
    // shutdown gives 1 too.
    return state.shutdown ? 0 : 1;
}

}  // namespace lsp
