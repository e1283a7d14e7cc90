#include "graph/graph.h"

#include <array>
#include <map>
#include <set>

#include "lists/lists.h"

namespace graph {

namespace {

// A DOT string: quotes and backslashes escaped; control and non-ASCII bytes,
// which Graphviz would take as broken UTF-8, shown as '?'.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') out += '\\';
        out += (c < 32 || c >= 127) ? '?' : ch;
    }
    return out + '"';
}

// A two-line label: DOT's \n ends a centred line.
std::string label(const std::string& first, const std::string& second) {
    std::string text = quoted(first);
    text.pop_back();
    return text + "\\n" + quoted(second).substr(1);
}

// A location's text as a label line: '_' ends a printed line, so it reads as
// a space; long texts are cut.
std::string shortened(const std::string& text) {
    constexpr std::size_t shown = 40;
    std::string out;
    for (const char ch : text) out += ch == '_' ? ' ' : ch;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    if (out.size() > shown) out = out.substr(0, shown - 3) + "...";
    return out;
}

std::string partName(const std::map<int, builder::Part>& names, int n) {
    const auto part = names.find(n);
    return part == names.end() ? "" : part->second.name;
}

std::string wordName(const builder::Game& game, const builder::Symbols& symbols, int n) {
    if (n == builder::anyWord) return "*";
    std::string name = partName(symbols.words, n);
    if (!name.empty()) return name;
    for (const builder::Word& w : game.words) {
        if (lists::byteOf(w.number) == n) return w.text;
    }
    return std::to_string(n);
}

// A rule's words as its edge label.
std::string ruleWords(const builder::Game& game, const builder::Symbols& symbols, const builder::Rule& r, bool status) {
    const int verb = lists::byteOf(r.verb);
    const int noun = lists::byteOf(r.noun);
    std::string words = wordName(game, symbols, verb);
    if (noun != builder::anyWord) words += " " + wordName(game, symbols, noun);
    if (!status) return words;
    return verb == builder::anyWord && noun == builder::anyWord ? "every turn" : "every turn on " + words;
}

// The node names: each location's symbol, made unique where two share one.
class Nodes {
public:
    Nodes(const builder::Game& game, const builder::Symbols& symbols) : count_(game.locations.size()) {
        std::set<std::string> taken;
        for (std::size_t n = 0; n < count_; ++n) {
            const int number = static_cast<int>(n);
            std::string name = partName(symbols.locations, number);
            if (name.empty() || taken.count(name)) name = fallback(number);
            while (taken.count(name)) name += "_";
            taken.insert(name);
            names_.push_back(name);
        }
    }
    // A number without an entry gets a node of its own, drawn as missing.
    std::string name(int n) {
        if (static_cast<std::size_t>(n) < count_) return names_[static_cast<std::size_t>(n)];
        missing_.insert(n);
        return fallback(n);
    }
    const std::set<int>& missing() const { return missing_; }

private:
    static std::string fallback(int n) { return "location_" + std::to_string(n); }
    std::size_t count_;
    std::vector<std::string> names_;
    std::set<int> missing_;
};

}  // namespace

std::string dot(const builder::Game& game, const builder::Symbols& symbols) {
    Nodes nodes(game, symbols);
    std::string nodeLines, edgeLines;
    for (std::size_t n = 0; n < game.locations.size(); ++n) {
        const int number = static_cast<int>(n);
        const std::string name = nodes.name(number);
        nodeLines += "  " + quoted(name) + " [label=" + label(name, shortened(game.locations[n].description)) +
                     (n == 0 ? ", peripheries=2" : "") + "];\n";
    }
    for (std::size_t n = 0; n < game.locations.size(); ++n) {
        std::array<bool, 256> seen{};
        // One arrow to each destination, labelled with all the words that lead
        // there ("north, in"), in the order of the exits.
        std::vector<int> destinations;
        std::map<int, std::string> words;
        for (const builder::Exit& e : game.locations[n].exits) {
            const int word = lists::byteOf(e.word);
            // Only the first exit by a word is ever taken.
            if (seen[static_cast<std::size_t>(word)]) continue;
            seen[static_cast<std::size_t>(word)] = true;
            const int to = lists::byteOf(e.destination);
            std::string& label = words[to];
            if (label.empty()) destinations.push_back(to);
            label += (label.empty() ? "" : ", ") + wordName(game, symbols, word);
        }
        for (const int to : destinations) {
            edgeLines += "  " + quoted(nodes.name(static_cast<int>(n))) + " -> " + quoted(nodes.name(to)) +
                         " [label=" + quoted(words[to]) + "];\n";
        }
    }
    for (const bool status : {false, true}) {
        for (const builder::Rule& r : status ? game.statuses : game.responses) {
            // The rule's `at` says where the move starts; without one it has
            // no place on the map.
            int from = -1;
            bool agree = true;
            for (const lists::Step& s : lists::walkConditions(r.conditions).steps) {
                if (s.code != database::AT || s.byNoun) continue;
                agree = agree && (from < 0 || from == s.x);
                from = s.x;
            }
            if (from < 0 || !agree) continue;
            for (const lists::Step& s : lists::walkActions(r.actions).steps) {
                if (s.code != database::SET_LOCATION || s.byNoun) continue;
                edgeLines += "  " + quoted(nodes.name(from)) + " -> " + quoted(nodes.name(s.x)) +
                             " [label=" + quoted(ruleWords(game, symbols, r, status)) + ", style=dashed];\n";
            }
        }
    }
    for (const int n : nodes.missing()) {
        nodeLines += "  " + quoted(nodes.name(n)) + " [label=" + label("location " + std::to_string(n), "(no entry)") +
                     ", style=dashed];\n";
    }
    return "digraph map {\n  node [shape=box];\n" + nodeLines + edgeLines + "}\n";
}

}  // namespace graph
