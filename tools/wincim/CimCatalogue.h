// CimCatalogue: the GO words the simulated client knows and where each of them leads.
#pragma once

#include <optional>
#include <string_view>

namespace tollmark {

// One destination of the GO command.
struct CimDestination
{
    enum class Kind
    {
        Connect,  // BASIC: connects and goes nowhere
        Area,     // a service area: title "Service: " + areaTitle, a Leave button, the status text
        Document, // a document in the document area (a forum, the terminal)
    };
    std::string_view word; // the GO word in capitals
    Kind kind = Kind::Connect;
    std::string_view title; // the area title (after "Service: ") or the document title
    bool extended = false;  // the status field reads "Extended Services" while inside
};

class CimCatalogue
{
public:
    // The destination of a GO word, compared without regard to case and surrounding blanks;
    // nothing for a word the service does not know.
    static std::optional<CimDestination> find(std::string_view word);
    // Every entry in the order of the table, for help texts and the documentation.
    static const CimDestination *begin();
    static const CimDestination *end();
};

// Texts the client publishes.
inline constexpr std::string_view CimMainTitle = "Compuserve Information Manager";
inline constexpr std::string_view CimServicePrefix = "Service: ";
inline constexpr std::string_view CimBasicServices = "Basic Services";
inline constexpr std::string_view CimExtendedServices = "Extended Services";
inline constexpr std::string_view CimTerminalTitle = "Terminal Emulation";
inline constexpr std::string_view CimServiceNotFound = "Service not found";

} // namespace tollmark
