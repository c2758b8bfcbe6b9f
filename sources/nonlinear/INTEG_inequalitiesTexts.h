#pragma once
// The words of the inequality groups, their solver and their reports, in one place: every
// message is composed here from the names and numbers it carries. Plain text; the callers
// escape what goes into HTML.
#include <string>

namespace ineText {

// --- declarations -------------------------------------------------------------------------------
std::string groupExists(const std::string& name);
// "(Saturated equations)" or "(Dominating equations)" after the name; the log form is a
// paragraph (the dominating one as the runtime always wrote it, with "<p>" at both ends).
std::string groupAdded(const std::string& name, bool saturated);
std::string groupAddedHtml(const std::string& escapedName, bool saturated);
std::string emptyInequalityName();
std::string notAGroup(const std::string& group);
std::string alreadyInGroup(const std::string& name, const std::string& group);
// The refusals of a sign or type: the head names the inequality as main or associated.
std::string refusalHead(const std::string& name, const std::string& group, bool main);
std::string dominatingMainSign();
std::string typeMustBeNoType();
std::string saturatedMainSign();
std::string saturatedNoTypeRefused();
std::string saturatedAssociatedSign();
std::string typeNotAllowed();
std::string signNotAllowed();
// "Main inequality 'x' (S_Lower, T_Upper'K' = 5) has been added to group 'g'\n": the type
// for an associated inequality of a saturated group, K when it is not 0.
std::string inequalityAdded(const std::string& name, const std::string& group, bool main,
                            int sign, int type, bool withType, double K);

// --- activation, freezing, method ---------------------------------------------------------------
// "not a group name." with a full stop (activation, freezing, method, residues).
std::string notAGroupName(const std::string& group);
std::string activationWord(bool activate);
std::string mainCannotChange(const std::string& word, const std::string& group);
std::string activated(const std::string& name, int index, const std::string& word,
                      const std::string& group);
std::string activationWrongIndex(const std::string& word, const std::string& group, int index);
std::string noSuchInequality(const std::string& name, const std::string& group);
std::string freezeWrongIndex(const std::string& group, int index);
std::string frozen(const std::string& group, int current);
std::string unfrozen(const std::string& group);
std::string methodNotAvailable(int method);
std::string methodChanged(const std::string& methodText);
std::string methodName(int method);
std::string residuesFunctionObsolete();

// --- the solver -----------------------------------------------------------------------------------
std::string notInitialised();
std::string internalException();
std::string invalidProblemResult(int result);
std::string emptyGroup(const std::string& group);
std::string cannotUpdate(const std::string& group);
std::string selectionProblem();
// "Residue changed in inequality solver[ in valid iteration it] for group 'g' from ine#b to
// ine#c"; the loop note and the solver status are appended by the caller.
std::string residueChanged(const std::string& group, int iteration, int from, int to);
std::string loopDetected();
std::string solverStatus(const std::string& status);
const char* solverWhere();
const char* solverReason();

// --- reports ---------------------------------------------------------------------------------------
const char* timingSection();
std::string resultsTitle();
std::string resultMessage(int result, bool converged);
std::string invalidResults(int result);
const char* statisticsTitle();
std::string globalResult(int nok, int total);
std::string failedStampMessage();
std::string failedStampLocation();
std::string printResultsName();

}  // namespace ineText
