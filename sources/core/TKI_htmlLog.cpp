/*
 * Puts together the markup of the log's pages as strings; no file is opened or written here. A
 * page is the text of a head function, the caller's content and the text of the matching footer
 * function, while htmlAuxPage returns a page that is already closed. The heads leave two nested
 * divisions open and the footers close exactly these, so a change on one side needs its
 * counterpart on the other.
 */
#include "core/TKI_htmlLog.h"

#include "core/TKI_numberText.h"
#include "core/TKI_productIdentity.h"

namespace {

const char* const logExtension = ".log.html";

// Head rows 1 to 7 of every page but the internal-calculation one.
const char* const pageHeadStart =
    "<!DOCTYPE html>\n<html><head>\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\" />\n"
    "<meta http-equiv=\"cache-control\" content=\"max-age=0\" />\n"
    "<meta http-equiv=\"cache-control\" content=\"no-cache\" />\n"
    "<meta http-equiv=\"expires\" content=\"0\" />\n"
    "<meta http-equiv=\"expires\" content=\"Tue, 01 Jan 1980 1:00:00 GMT\" />\n"
    "<meta http-equiv=\"pragma\" content=\"no-cache\" />\n";

const char* const pageTitle = "<title>Simulation Log</title>\n";

// The openings of the page division and of the content division.
std::string pageDivisionsStart()
{
    // Leaves both divisions open, the content one inside the page one; pageEnd or the last text of
    // htmlAuxPage closes them.
    return std::string("<div ") + htmlPageDivisionAttributes + ">\n<div " +
           htmlContentDivisionAttributes + ">\n";
}

// From the end of the head to the opening of the content division.
std::string pageBodyStart()
{
    return "</head><body>\n" + pageDivisionsStart();
}

std::string resourceLinks(const std::string& cssFolder)
{
    std::string text;
    for (const TKI_htmlResource& resource : htmlLogResources()) {
        // The folder is joined straight to the file name, so it has to end with '/'. The pages
        // link the copies, hence no use of installFolder.
        if (resource.styleSheet)
            text += "<link href=\"" + cssFolder + resource.file + "\" rel=\"stylesheet\">\n";
        else
            text += "<script src=\"" + cssFolder + resource.file + "\"></script>\n";
    }
    return text;
}

// The navigation bar's four links, from the main page or from a page of the log subfolder.
std::string navigationLinks(const std::string& mainPage, const std::string& summaryPage,
                            const std::string& errorsPage, const std::string& performancePage)
{
    const std::string open =
        std::string("<a class=\"qindex\" ") + htmlExternalLinkAttributes + " href=\"";
    // The division closed at the end is the "qindex" one that the caller opened just before.
    return std::string("<a class=\"qindexHL\" ") + htmlExternalLinkAttributes + " href=\"" +
           mainPage + "\">Simulation Log</a> |\n" + open + summaryPage + "\">Summary</a> |\n" +
           open + errorsPage + "\">Errors</a> |\n" + open + performancePage +
           "\">Performance</a>\n" + "</div>";
}

std::string generatedLine(const std::string& date, const std::string& time)
{
    return std::string("<p><font size=\"2\">(Document generated automatically with ") +
           getProductName() + " Version: " + getProductVersion() + " Date: " + date +
           " Time: " + time + ")</font></p>\n";
}

const char* const pageEnd = "</div>\n</div>\n</body>\n</html>\n";

}  // namespace

std::string htmlMainPageFileName()
{
    return std::string("simulation") + logExtension;
}

std::string htmlCalcPageFileName(const std::string& label, int counter)
{
    // Label "p1" with counter 3 gives "simulation_p1.log.html", an empty label
    // "simulation3.log.html". The counter has no effect once there is a label.
    const std::string suffix = label.empty() ? formatInt(counter) : "_" + label;
    return "simulation" + suffix + logExtension;
}

const std::vector<TKI_htmlResource>& htmlLogResources()
{
    // The order is also the load order in the browser: jQuery has to come before jQuery Mobile,
    // which needs it. The list is built once, at the first call.
    static const std::vector<TKI_htmlResource> resources = {
        {"mlog.css", "/etc/", true},
        {"jquery.mobile-1.4.1.min.css", "/3rdparty/jquery/", true},
        {"jquery-1.10.2.min.js", "/3rdparty/jquery/", false},
        {"jquery.mobile-1.4.1.min.js", "/3rdparty/jquery/", false},
        {"Chart.bundle.js", "/3rdparty/chartjs/", false},
    };
    return resources;
}

std::string htmlMainPageHead(bool deck)
{
    // The main page lies one folder above the other pages, so its links to them start with
    // "./log/", as in "./log/errors.log.html".
    const std::string sub = std::string("./") + htmlLogSubfolderName + "/";
    std::string text = std::string(pageHeadStart) + pageTitle;
    if (!deck)
        text += resourceLinks(sub + "css/");
    text += pageBodyStart();
    text += "<div class=\"qindex\">";
    text += navigationLinks(htmlMainPageFileName(), sub + "summary_table" + logExtension,
                            sub + "errors" + logExtension, sub + "performance" + logExtension);
    text += "<h2>SIMULATION LOG<br /></h2>\n";
    return text;
}

std::string htmlMainPageContinuation()
{
    return "<body>\n" + pageDivisionsStart();
}

std::string htmlCalcPageHead(bool deck)
{
    std::string text =
        "<!DOCTYPE html>\n<html><head><meta http-equiv=\"Content-Type\" "
        "content=\"text/html;charset=utf-8\">\n";
    text += pageTitle;
    if (!deck)
        text += resourceLinks("./css/");
    text += pageBodyStart();
    text += "<div class=\"qindex\">\n";
    // This page is already in the subfolder, so only the main page needs "../".
    text += navigationLinks("../" + htmlMainPageFileName(),
                            std::string("summary_tree") + logExtension,
                            std::string("errors") + logExtension,
                            std::string("performance") + logExtension);
    text += "<h2>INTERNAL CALCULATION LOG<br /></h2>\n";
    return text;
}

std::string htmlMainPageFooter(const std::string& date, const std::string& time)
{
    return generatedLine(date, time) + pageEnd;
}

std::string htmlCalcPageFooter(const std::string& date, const std::string& time)
{
    return "<br/>" + generatedLine(date, time) + pageEnd;
}

std::string htmlAuxPage(const char* body, const char* title)
{
    std::string text = pageHeadStart;
    text += "<title>";
    // Only a null title is replaced; an empty one stays empty. Title and body go in as markup, so
    // plain text has to pass through escapeHtmlText first.
    text += title != nullptr ? title : "Sensitivity Analysis";
    text += "</title>\n";
    text += resourceLinks("./css/");
    text += pageBodyStart();
    text += body != nullptr ? body : "";
    text += "\n<br/><br/><br/></div></div></body></html>";
    return text;
}

std::string escapeHtmlText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // One pass over the input, so the '&' of a written entity is not escaped again: "a<b&c"
    // becomes "a&lt;b&amp;c". Quotes are copied unchanged, so the result fits between tags but not
    // inside an attribute value.
    for (const char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}
