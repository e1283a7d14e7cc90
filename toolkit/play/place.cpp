// The player's place named short, as /saves lists it: from the text that
// describes it, the words up to the first break in the sentence.
#include <string>

#include "play/play.h"

namespace play {

namespace {

// What play prints before a location's text.
constexpr std::string_view youAre = "You are ";

// A byte of a saved image, read as play reads its own: 16-bit addresses, and
// 0 outside the image.
int peekSaved(const savegame::PlayState& state, long a) {
    const auto w = static_cast<database::Address>(a);
    return database::inImage(w) ? state.loaded.image[w - database::imageStart] : 0;
}

}  // namespace

std::string placeText(const savegame::PlayState& state) {
    const long entry = state.loaded.tables[static_cast<std::size_t>(database::Table::LOCATIONS)] +
                       long{database::locationEntryWidth} * state.variables.location;
    const long text = peekSaved(state, entry) + 256 * peekSaved(state, entry + 1);
    std::string place;
    for (long a = text; place.size() < database::maxTextLength; ++a) {
        const int c = peekSaved(state, a);
        if (c == database::textEnd) break;
        place.push_back(c == '_' ? '\n' : static_cast<char>(c));
    }
    return place;
}

std::string shortPlaceName(std::string_view text, int width) {
    // The soft line ends are found as the player reads the text, after
    // "You are ".
    std::string printed(youAre);
    printed += text;
    for (const std::size_t end : softLineEnds(printed, width)) printed[end] = ' ';
    std::string name = printed.substr(youAre.size());
    name.resize(std::min(name.size(), name.find_first_of(",.:;\n")));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
}

std::string placeName(const savegame::PlayState& state) {
    const std::string_view database(reinterpret_cast<const char*>(state.loaded.image.data()),
                                    database::databaseFileSize);
    return shortPlaceName(placeText(state), textWidth(database));
}

}  // namespace play
