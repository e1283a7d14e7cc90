// The compiler's driver: lexer, parser, resolver, then the image builder.
#include <stdexcept>

#include "language/language.h"
#include "language/resolver.h"
#include "language/syntax.h"

namespace language {

namespace {

// The seven table addresses of a raw image, read back from its header.
builder::Layout layoutOf(const builder::Image& image) {
    auto word = [&image](std::size_t k) {
        return static_cast<database::Address>(image.bytes[2 * k] + 256 * image.bytes[2 * k + 1]);
    };
    builder::Layout l;
    l.objectTable = word(0);
    l.locationTable = word(2);
    l.flags = word(4);
    l.responseTable = word(6);
    l.statusTable = word(8);
    l.vocabulary = word(10);
    l.messageTable = word(12);
    l.end = static_cast<database::Address>(database::imageStart + database::databaseFileSize);
    return l;
}

}  // namespace

std::optional<Compiled> compile(const std::string& file, std::string_view text, diagnostics::Report& report) {
    report.addSource(file, std::string(text));
    Problems problems{report, file};
    const std::vector<Line> lines = lex(text, problems);
    const Tree tree = parse(lines, problems);
    Resolved resolved = resolve(tree, problems);
    problems.flush();
    if (problems.errors > 0) return std::nullopt;

    Compiled compiled;
    if (resolved.rawImage) {
        compiled.image.bytes = *resolved.rawImage;
        compiled.image.layout = layoutOf(compiled.image);
        return compiled;
    }
    try {
        compiled.image = builder::build(resolved.game);
    } catch (const builder::DoesNotFit& e) {
        report.error({file}, e.what());
        return std::nullopt;
    } catch (const std::exception& e) {
        report.error({file}, e.what());
        return std::nullopt;
    }
    compiled.game = std::move(resolved.game);
    compiled.symbols = std::move(resolved.symbols);
    return compiled;
}

bool parses(const std::string& file, std::string_view text, diagnostics::Report& report) {
    report.addSource(file, std::string(text));
    Problems problems{report, file};
    parse(lex(text, problems), problems);
    problems.flush();
    return problems.errors == 0;
}

}  // namespace language
