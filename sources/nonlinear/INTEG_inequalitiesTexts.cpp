/*
 * Builds the message text for a solver of grouped inequalities: group setup, activation, freezing,
 * method choice and solve results. The functions share no state and print nothing; each returns
 * its text, so output and error handling stay with the caller. Most texts are complete messages
 * with their own newlines, but some are fragments that must be joined in order, such as a refusal
 * head followed by its reason, or a residue change followed by its suffixes. Integer codes for
 * sign, type, method and result are turned into words by switches whose default branch covers
 * unlisted values.
 */
#include "nonlinear/INTEG_inequalitiesTexts.h"

#include <sstream>

namespace ineText {

std::string groupExists(const std::string& name)
{
    return "\n\nERROR: '" + name + "' already is a group name\n\n\n";
}

// The parentheses around the conditional are needed because + binds tighter than ?:, so without
// them the concatenated string would become the condition.
std::string groupAdded(const std::string& name, bool saturated)
{
    return "\nGroup '" + name + "' has been added. " +
           (saturated ? "(Saturated equations)" : "(Dominating equations)") + "\n";
}

// The name goes into the markup unchanged, so the caller must already have escaped characters such
// as < and &.
std::string groupAddedHtml(const std::string& escapedName, bool saturated)
{
    if (saturated)
        return "\n<p>Group '" + escapedName + "' has been added. (Saturated equations)</p>";
    return "<p>Group '" + escapedName + "' has been added. (Dominating equations)<p>";
}

std::string emptyInequalityName()
{
    return "\nERROR: Inequality has an empty name\n\n\n";
}

std::string notAGroup(const std::string& group)
{
    return "\nERROR: '" + group + "' is not a group name\n\n\n";
}

std::string alreadyInGroup(const std::string& name, const std::string& group)
{
    return "\nERROR: '" + name + "' already is in the group '" + group + "'\n\n";
}

// First half of a refusal. It ends right after the group name with the quote still open, so one of
// the reason fragments below must follow; those start with the closing quote. For name a, main
// inequality of group g, adding saturatedMainSign() gives: ERROR: 'a' is the main inequality of
// the group 'g' which is a saturated one so sign has to be '='.
std::string refusalHead(const std::string& name, const std::string& group, bool main)
{
    return "\nERROR: '" + name + (main ? "' is the main inequality of the group '"
                                       : "' is an associated inequality of the group '") +
           group;
}

// Reason fragment to append to refusalHead(); its leading quote closes the group name, and it
// supplies the final newlines.
std::string dominatingMainSign()
{
    return "' which is a dominating one so sign has to be '<' or '>'.\n\n";
}

std::string typeMustBeNoType()
{
    return "' so type has to be 'NOTYPE'.\n\n";
}

std::string saturatedMainSign()
{
    return "' which is a saturated one so sign has to be '='.\n\n";
}

std::string saturatedNoTypeRefused()
{
    return "' which is a saturated one so type 'NOTYPE' is not allowed.\n\n";
}

std::string saturatedAssociatedSign()
{
    return "' which is a saturated one so sign has to be '<' or '>'.\n\n";
}

std::string typeNotAllowed()
{
    return "' whose type is not alloweded.\n\n";
}

std::string signNotAllowed()
{
    return "' whose sign is not alloweded.\n\n";
}

namespace {

// Codes other than 1 and 2 read as S_Equal, so an out-of-range sign is not reported as such.
std::string signName(int sign)
{
    switch (sign) {
    case 1:
        return "S_Greater";
    case 2:
        return "S_Lower";
    default:
        return "S_Equal";
    }
}

// Codes other than 2 and 3 read as T_NoType, including 1 and out-of-range values.
std::string typeName(int type)
{
    switch (type) {
    case 2:
        return "T_Upper";
    case 3:
        return "T_Lower";
    default:
        return "T_NoType";
    }
}

}  // namespace

// Confirms an addition, listing the sign and then the optional parts in parentheses. For name a,
// group g, main true, sign 1, type 2, withType true and K 0, the text is: Main inequality 'a'
// (S_Greater, T_Upper) has been added to group 'g'.
std::string inequalityAdded(const std::string& name, const std::string& group, bool main,
                            int sign, int type, bool withType, double K)
{
    std::ostringstream text;
    text << (main ? "Main " : "Associated ") << "inequality '" << name << "' (" << signName(sign);
    if (withType) text << ", " << typeName(type);
    // A zero K is left out. The exact comparison means even a tiny nonzero value is shown, with
    // the stream's default six significant digits.
    if (K != 0.0) text << "'K' = " << K;
    text << ") has been added to group '" << group << "'\n";
    return text.str();
}

// Differs from notAGroup() in its full stop and its trailing newlines, so swapping the two changes
// the output.
std::string notAGroupName(const std::string& group)
{
    return "\nERROR: '" + group + "' is not a group name.\n\n";
}

// Supplies the word argument of the messages below. It must stay a bare verb ending in e, because
// activated() adds a d to it while the error texts use it after "Trying to".
std::string activationWord(bool activate)
{
    return activate ? "activate" : "deactivate";
}

std::string mainCannotChange(const std::string& word, const std::string& group)
{
    return "\nERROR: Trying to " + word + " main equation in group '" + group + "'.\n\n";
}

std::string activated(const std::string& name, int index, const std::string& word,
                      const std::string& group)
{
    // The d that opens the next literal completes the verb: activate becomes activated, deactivate
    // becomes deactivated. The index is printed as passed, with no offset.
    return "\nInequality '" + name + "' (#" + std::to_string(index) + ") has been '" + word +
           "d' in group '" + group + "'.\n\n";
}

std::string activationWrongIndex(const std::string& word, const std::string& group, int index)
{
    return "\nERROR: Trying to " + word + " an inequality in group '" + group +
           "' with the wrong index '" + std::to_string(index) + "' .\n\n";
}

std::string noSuchInequality(const std::string& name, const std::string& group)
{
    return "\nERROR: Inequality '" + name + "' doesn't exists in group '" + group + "'.\n\n";
}

std::string freezeWrongIndex(const std::string& group, int index)
{
    return "\nERROR: Trying to frozen group '" + group + "' with the wrong index '" +
           std::to_string(index) + "' .\n\n";
}

std::string frozen(const std::string& group, int current)
{
    return "\nInequality group '" + group + "' has been frozen with the current equation #" +
           std::to_string(current) + " .\n\n";
}

std::string unfrozen(const std::string& group)
{
    return "\nInequality group '" + group + "' has been defrozen.\n\n";
}

// Codes 4 and 5 have their own text and any other code yields the IMPROVED_CHANGE_RESIDUE one, so
// call this only once the method is known to be unavailable.
std::string methodNotAvailable(int method)
{
    switch (method) {
    case 4:
        return "'CHECK_ALL_LIMIT' is not available";
    case 5:
        return "'IMPROVED_CHECK_ALL_LIMIT' is not available";
    default:
        return "'IMPROVED_CHANGE_RESIDUE' is not available";
    }
}

std::string methodChanged(const std::string& methodText)
{
    return "Inequalities method changed to: '" + methodText + "'\n\n";
}

// Readable name for a method code; values outside 1 to 6 give "Invalid method" rather than
// failing. The result can serve as the argument of methodChanged().
std::string methodName(int method)
{
    switch (method) {
    case 1:
        return "Direct change residues";
    case 2:
        return "Improved change residues";
    case 3:
        return "Change residues";
    case 4:
        return "Check all limits";
    case 5:
        return "Improved check limits";
    case 6:
        return "NCP residue";
    default:
        return "Invalid method";
    }
}

std::string residuesFunctionObsolete()
{
    return "\n\nWARNING: 'startResiduesFunction' is not necessary any more. Please, remove it "
           "from your source statusCode.\n\n";
}

std::string notInitialised()
{
    return "\n\nError: inequality class instance has not been initialized. Please, use "
           "'iniInequalityClass' statement.\n\n";
}

std::string internalException()
{
    return "\nERROR: Internal exception in function pointed by 'ineSolver'\n";
}

std::string invalidProblemResult(int result)
{
    return "\n  ** Invalid problem results (" + std::to_string(result) + ") **\n";
}

std::string emptyGroup(const std::string& group)
{
    return "\nERROR: '" + group + "' is empty.\n\n";
}

std::string cannotUpdate(const std::string& group)
{
    return "\nERROR: unable to update '" + group + "'.\n\n";
}

std::string selectionProblem()
{
    return "\n\nERROR: Problem selecting inequality.\n\n\n";
}

// Has no trailing newline, so suffixes such as loopDetected() and solverStatus() can continue the
// same line.
std::string residueChanged(const std::string& group, int iteration, int from, int to)
{
    std::string text = "Residue changed in inequality solver";
    // An iteration below 1 means there is no number to report and the phrase is dropped. With
    // iteration 3, group g, from 1 and to 2, the text ends: in valid iteration 3 for group 'g'
    // from ine#1 to ine#2.
    if (iteration >= 1) text += " in valid iteration " + std::to_string(iteration);
    return text + " for group '" + group + "' from ine#" + std::to_string(from) + " to ine#" +
           std::to_string(to);
}

std::string loopDetected()
{
    return " (loop detected)";
}

// The leading comma makes this a continuation of an earlier message, not a line of its own.
std::string solverStatus(const std::string& status)
{
    return ", solver status: " + status;
}

// Returns a string literal, as the other const char* functions here do: it lives for the whole
// program and must not be freed or modified.
const char* solverWhere()
{
    return "Inequality solver";
}

const char* solverReason()
{
    return "Cannot find a solution for the inequalities problem";
}

const char* timingSection()
{
    return "Inequality-Problem";
}

std::string resultsTitle()
{
    return "Inequality Problem Results";
}

// Suffix for a result line, hence the leading comma. The converged flag alters the wording for
// codes 2 and 3 and is ignored for the rest.
std::string resultMessage(int result, bool converged)
{
    switch (result) {
    case 1:
        return ", Msg: inequality problem is OK";
    case 2:
        return converged ? ", Msg: all inequalities have been tried"
                         : ", Msg: all inequalities have been tried but without convergence";
    case 3:
        return converged ? ", Msg: inequality problem is NOT OK"
                         : ", Msg: inequality problem is NOT OK and without convergence";
    case 4:
        return ", Msg: the main equation has been changed";
    case 5:
        return ", Msg: in Newton solver";
    default:
        // An unknown code adds nothing, so the caller can append the result without testing it
        // first.
        return std::string();
    }
}

std::string invalidResults(int result)
{
    return "\n  ** Invalid results (info =" + std::to_string(result) + ")**\n";
}

const char* statisticsTitle()
{
    return "Inequality solver statistics";
}

// The total appears only when nok is nonzero: 2 of 5 gives "NOK (Errors in 2 of 5 )", while 0
// gives a plain OK whatever the total.
std::string globalResult(int nok, int total)
{
    if (nok != 0)
        return "  Global inequality problem: NOK (Errors in " + std::to_string(nok) + " of " +
               std::to_string(total) + " )";
    return "  Global inequality problem: OK";
}

std::string failedStampMessage()
{
    return "Cannot find solution.";
}

std::string failedStampLocation()
{
    return "Inequality Solver";
}

std::string printResultsName()
{
    return "INTEG_inequalities::printResults";
}

}  // namespace ineText
