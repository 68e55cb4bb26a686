// The catalogue of the GUI's numbered messages and its listing.
#include "xgui/core/catalogue.h"

namespace zarn::xgui {
namespace {

// A message's number is its position here, so the rows must stay in step with the Msg enumerators.
// Each row's placeholders must match the arguments that call sites give messageText, which
// silences the compiler's format warnings: message 29 needs a string, then an int. With fewer rows
// than kCatalogueSize, the rest would have a null text.
const CatalogueEntry kCatalogue[kCatalogueSize] = {
    {Severity::Error, "Generic Error"},
    {Severity::Error, "Could not find Editor for <%s>."},
    {Severity::Fatal, "Not enought memory even for small allocation!"},
    {Severity::Error, "Could not obtain text from %s widget"},
    {Severity::Error, "Not enought memory."},
    {Severity::Error, "Error %s file <%s>."},
    {Severity::Error, "Failed to receive clipboard data."},
    {Severity::Warning, "Invalid %s"},
    {Severity::Warning, "Multiple Edit of One Source File is Not Currently Implemented"},
    {Severity::Error, "Cannot convert filename string"},
    {Severity::Error, "File system error."},
    {Severity::Error, "Document Printing Failed"},
    {Severity::Error, "Help Topic Offset Out Of Range"},
    {Severity::Error, "Corrupted Help File"},
    {Severity::Fatal, "Cannot find default.xzarn file."},
    {Severity::Fatal, "Can't communicate with ZARN daemon."},
    {Severity::Error, "Failed to %s."},
    {Severity::Error, "ZARN %s Not Found."},
    {Severity::Warning, "Add some source files to project to get information!"},
    {Severity::Warning, "First select some %s in list!"},
    {Severity::Error, "Communication Error: %s."},
    {Severity::Error, "Can't map socket with remote process."},
    {Severity::Warning, "Selected file already in project!\n%s"},
    {Severity::Information,
     "Changes in options do not automatically change database loaded.\nRebuild database or database will be "
     "obsolete!"},
    {Severity::Warning, "Number of processors must be greater than 1."},
    {Severity::Information, "Failed to allocate %s color, use %s instead!"},
    {Severity::Warning, "Project seems contain no files%s!"},
    {Severity::Error, "Something wrong - absent project file name!"},
    {Severity::Error, "Database reader return NULL module list!"},
    {Severity::Warning, "Command failed:\n\"%s\" with code %d"},
    {Severity::Error, "Profile error:\n%s"},
    {Severity::Fatal, "Installation problems:\n%s"},
    {Severity::Information, "Can't generate the parallel program: nothing in your project\nhas been parallelized"},
    {Severity::Warning, "Defaults file <%s> is not used: %s."},
    {Severity::Error, "Project file <%s> cannot be used: %s."},
    {Severity::Error, "File <%s> is missing."},
};

// Emergency and Error share the letter E, so only the digit that messageCode puts after it tells
// them apart: E0 against E2.
char severityLetter(Severity severity) {
    switch (severity) {
        case Severity::Emergency: return 'E';
        case Severity::Fatal: return 'F';
        case Severity::Error: return 'E';
        case Severity::Warning: return 'W';
        case Severity::Information: return 'I';
    }
    // Reached only by a value that is none of the enumerators.
    return '?';
}

}  // namespace

const CatalogueEntry& catalogueEntry(int number) {
    return kCatalogue[number >= 0 && number < kCatalogueSize ? number : 0];
}

std::string messageCode(int number) {
    // The same fallback as in catalogueEntry, so code and text agree: number 99 gives "E2700"
    // above the text of message 0. It must come before the table is indexed.
    if (number < 0 || number >= kCatalogueSize) number = 0;
    const Severity severity = kCatalogue[number].severity;
    return formatted("%c%d7%02d", severityLetter(severity), static_cast<int>(severity), number);
}

std::string messageListing() {
    std::string out;
    // One pass over the table per severity keeps number order within each: I4723, I4725 and I4732
    // come first, then the warnings from W3707 on.
    for (int severity = static_cast<int>(Severity::Information); severity >= 0; --severity) {
        for (int number = 0; number < kCatalogueSize; ++number) {
            if (static_cast<int>(kCatalogue[number].severity) != severity) continue;
            // The text goes out as the raw format, with its %s unfilled and its own line breaks
            // kept, so one message may span several lines.
            out += messageCode(number) + ": " + kCatalogue[number].text + "\n";
        }
    }
    return out;
}

void List_Messages(std::FILE* out) {
    const std::string listing = messageListing();
    // Written by length and not through printf, since the listing is full of % signs that would be
    // taken as conversions.
    std::fwrite(listing.data(), 1, listing.size(), out);
    std::fflush(out);
}

// The body is appended as it is, never used as a format again, so a % that came in with an
// argument stays plain text.
std::string messageTextFormatted(int number, const std::string& body) {
    return messageCode(number) + "\n" + body;
}

}  // namespace zarn::xgui
