#include "database/database.h"

#include <algorithm>
#include <string>

#include "console/console.h"

namespace database {

MemoryImage memoryImage{};

Address objectTable = 0;
Address locationTable = 0;
Address flags = 0;
Address responseTable = 0;
Address statusTable = 0;
Address vocabulary = 0;
Address messageTable = 0;

bool loadDatabase() {
    // Nothing of an earlier run may survive into this one, also above the
    // file's range where the start-up snapshot runs on.
    memoryImage.fill(0);
    const auto bytes = console::readFile(std::string(databaseFileName), databaseFileSize);
    if (!bytes) {
        console::printError("error: unable to open input file: GLO1 !\n");
        return false;
    }
    if (bytes->size() != databaseFileSize) {
        console::printError("The file GLO1 is the wrong size!\n");
        return false;
    }
    std::copy(bytes->begin(), bytes->end(), memoryImage.begin());
    return true;
}

void readHeader() {
    Address* const tables[] = {&objectTable, &locationTable, &flags, &responseTable,
                               &statusTable, &vocabulary, &messageTable};
    for (int k = 0; k < 7; ++k) *tables[k] = peekWord(headerAddress + 4 * k);
}

int objectCount() {
    int n = 1;
    while (isObject(n)) ++n;
    return n;
}

}  // namespace database
