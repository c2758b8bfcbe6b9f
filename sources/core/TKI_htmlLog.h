#pragma once
// The texts of the HTML simulation log: file and folder names, the heads and footers of the main
// page and of the internal-calculation pages, whole auxiliary pages, the style sheets and scripts
// that the pages link, and the escaping of plain text put into a page. The error handler
// (TKI_error_handler.h) writes these texts into the files.
#include <string>
#include <vector>

// Name of the subfolder of the log folder that holds the linked resources and the
// internal-calculation pages.
constexpr const char* htmlLogSubfolderName = "log";

// Attribute texts shared by the pages of the log and by the blocks that other writers put into
// them. The division that holds a whole page, and the one that holds its content:
constexpr const char* htmlPageDivisionAttributes = "data-role=\"page\"";
constexpr const char* htmlContentDivisionAttributes = "data-role=\"main\" class=\"ui-content\"";
// The links between the pages (and to the pages of other report writers).
constexpr const char* htmlExternalLinkAttributes = "rel=\"external\" data-ajax='false'";
// A section that the reader can fold, such as the block of an error report.
constexpr const char* htmlCollapsibleAttributes = "data-role=\"collapsible\"";
// The look of an error report's block: severe (fatal and kill point) and every other one.
constexpr const char* htmlSevereThemeAttributes = "data-mini=\"true\" data-theme=\"c\"";
constexpr const char* htmlDefaultThemeAttributes = "data-mini=\"true\" data-theme=\"d\"";

// "simulation.log.html"
std::string htmlMainPageFileName();
// "simulation" + suffix + ".log.html": the suffix is "_" + label for a label that is not empty,
// else the counter value.
std::string htmlCalcPageFileName(const std::string& label, int counter);

// One style sheet or script linked from every page, copied from the installation directory into
// the log subfolder's "css" folder.
struct TKI_htmlResource {
    const char* file;
    // Folder inside the installation directory, with a leading and a trailing '/'.
    const char* installFolder;
    bool styleSheet;
};
// The resources in the order in which the pages link them.
const std::vector<TKI_htmlResource>& htmlLogResources();

// The head of the main page; without links and scripts in deck mode.
std::string htmlMainPageHead(bool deck);
// What continues a finished main page when it is opened again: a new body part with the page's
// divisions, which the main page's footer closes like the first one.
std::string htmlMainPageContinuation();
// The head of an internal-calculation page; without links and scripts in deck mode.
std::string htmlCalcPageHead(bool deck);
// The closing texts of the main page and of an internal-calculation page, with the product's
// name and version and the given local date and time.
std::string htmlMainPageFooter(const std::string& date, const std::string& time);
std::string htmlCalcPageFooter(const std::string& date, const std::string& time);
// A whole auxiliary page around an HTML body; a null title gives "Sensitivity Analysis".
std::string htmlAuxPage(const char* body, const char* title);

// The text with '&', '<' and '>' written as "&amp;", "&lt;" and "&gt;", so that plain text (names
// and messages that come from input files) shows as it is in a page instead of acting as markup.
std::string escapeHtmlText(const std::string& text);
