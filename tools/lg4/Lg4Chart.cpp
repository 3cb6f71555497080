// Lg4Chart: "lg4 chart", the spending per month or kind of charge as an SVG or PNG picture.
#include "common/CurrencyFormat.h"
#include "common/Text.h"
#include "logbook/SpendingChart.h"
#include "logbook/SpendingChartPainter.h"
#include "platform/AtomicFile.h"
#include "tools/lg4/Lg4Commands.h"
#include "ui/ToolkitMessages.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>

namespace tollmark {

namespace {

enum class PictureFormat
{
    Svg,
    Png,
};

// The format an --output name asks for by its ending; nothing for any other name.
std::optional<PictureFormat> formatOfName(const std::string &name)
{
    const std::string lower = upperCased(name);
    auto endsWith = [&](std::string_view ending) {
        return lower.size() > ending.size() &&
               lower.compare(lower.size() - ending.size(), ending.size(), ending) == 0;
    };
    if (endsWith(".SVG"))
        return PictureFormat::Svg;
    if (endsWith(".PNG"))
        return PictureFormat::Png;
    return std::nullopt;
}

// The fonts the painter measures with come from a QGuiApplication: one that draws offscreen, for
// this command only, unless the process has one already.
std::unique_ptr<QGuiApplication> guiForDrawing()
{
    if (QCoreApplication::instance())
        return nullptr;
    quietToolkitMessages();
    static int argc = 3;
    static char name[] = "lg4", option[] = "-platform", platform[] = "offscreen";
    static char *argv[] = {name, option, platform, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace

int runChart(const CommandLine &line, const Lg4Places &places, std::ostream &out, std::ostream &err)
{
    std::optional<PictureFormat> format = PictureFormat::Svg;
    std::filesystem::path output;
    if (auto o = line.options.find("--output"); o != line.options.end()) {
        format = formatOfName(o->second);
        if (!format) {
            err << "lg4: --output must name a .svg or .png file, not '" << printable(o->second)
                << "'\n";
            return 2;
        }
        output = places.currentDirectory / o->second;
        // The picture goes into a folder that is there: a name mistyped makes no folders.
        std::error_code ec;
        if (!std::filesystem::is_directory(output.parent_path(), ec)) {
            err << "lg4: " << printable(output.parent_path().string())
                << ": no such folder for the chart\n";
            return 2;
        }
    }
    Expected<SpendingOfFiles> spending =
        tallySpending(line, places, "chart", {"month", "area"}, err);
    if (!spending) {
        err << "lg4: " << printable(spending.message()) << "\n";
        return 2;
    }
    const CurrencyFormat &money = CurrencyFormat::system();
    const SpendingGrouping grouping =
        spending->by == "month" ? SpendingGrouping::Month : SpendingGrouping::Kind;
    std::string files;
    for (const std::string &file : spending->files)
        files += (files.empty() ? "" : ", ") + file;
    const SpendingChart chart = spendingChartOf(spending->tally, spending->rows, grouping,
                                                spending->limit.limit, places.now, files);

    const std::unique_ptr<QGuiApplication> gui = guiForDrawing();
    const std::string picture = *format == PictureFormat::Png ? spendingChartPng(chart, money)
                                                              : spendingChartSvg(chart, money);
    if (output.empty()) {
        out << picture;
        return 0;
    }
    if (Status written = replaceFileAtomically(output, picture); !written) {
        err << "lg4: " << printable(written.message()) << "\n";
        return 2;
    }
    return 0;
}

} // namespace tollmark
