#!/usr/bin/python3
"""Checks an FMI 2.0 modelDescription.xml against the rules of the FMI 2.0 standard for the
elements and attributes it holds: the known elements in their schema order, the known attributes
of each with their value types, the required attributes, unique names and value references, the
allowed combinations of causality, variability and initial with the start values they need, and
the ModelStructure (outputs, derivatives and initial unknowns, with their indices).

Usage: check_model_description.py FILE
Prints one line per violation and exits with 1 when there is any, else prints nothing and exits 0.
"""
import re
import sys
import xml.etree.ElementTree as ElementTree

BOOLEAN = {"true", "false", "1", "0"}
IDENTIFIER = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")

ROOT_ATTRIBUTES = {"fmiVersion", "modelName", "guid", "description", "author", "version", "copyright", "license",
                   "generationTool", "generationDateAndTime", "variableNamingConvention", "numberOfEventIndicators"}
COMMON_CAPABILITIES = {"modelIdentifier", "needsExecutionTool", "canBeInstantiatedOnlyOncePerProcess",
                       "canNotUseMemoryManagementFunctions", "canGetAndSetFMUstate", "canSerializeFMUstate",
                       "providesDirectionalDerivative"}
CAPABILITIES = {
    "ModelExchange": COMMON_CAPABILITIES | {"completedIntegratorStepNotNeeded"},
    "CoSimulation": COMMON_CAPABILITIES | {"canHandleVariableCommunicationStepSize", "canInterpolateInputs",
                                           "maxOutputDerivativeOrder", "canRunAsynchronuously"},
}
ROOT_CHILDREN = ["ModelExchange", "CoSimulation", "UnitDefinitions", "TypeDefinitions", "LogCategories",
                 "DefaultExperiment", "VendorAnnotations", "ModelVariables", "ModelStructure"]
VARIABLE_ATTRIBUTES = {"name", "valueReference", "description", "causality", "variability", "initial",
                       "canHandleMultipleSetPerTimeInstant"}
TYPE_ATTRIBUTES = {
    "Real": {"declaredType", "quantity", "unit", "displayUnit", "relativeQuantity", "min", "max", "nominal",
             "unbounded", "start", "derivative", "reinit"},
    "Integer": {"declaredType", "quantity", "min", "max", "start"},
    "Boolean": {"declaredType", "start"},
    "String": {"declaredType", "start"},
    "Enumeration": {"declaredType", "quantity", "min", "max", "start"},
}
CAUSALITIES = {"parameter", "calculatedParameter", "input", "output", "local", "independent"}
VARIABILITIES = {"constant", "fixed", "tunable", "discrete", "continuous"}
INITIALS = {"exact", "approx", "calculated"}

# (variability, causality) -> (allowed initial values, default initial); absent pairs are not allowed.
A = ({"exact"}, "exact")
B = ({"calculated", "approx"}, "calculated")
C = ({"calculated", "exact", "approx"}, "calculated")
D = (set(), None)
COMBINATIONS = {
    ("constant", "output"): A, ("constant", "local"): A,
    ("fixed", "parameter"): A, ("fixed", "calculatedParameter"): B, ("fixed", "local"): B,
    ("tunable", "parameter"): A, ("tunable", "calculatedParameter"): B, ("tunable", "local"): B,
    ("discrete", "input"): D, ("discrete", "output"): C, ("discrete", "local"): C,
    ("continuous", "input"): D, ("continuous", "output"): C, ("continuous", "local"): C,
    ("continuous", "independent"): D,
}
STRUCTURE_CHILDREN = ["Outputs", "Derivatives", "InitialUnknowns"]


def main(path):
    problems = []
    fail = problems.append
    root = ElementTree.parse(path).getroot()

    def known_attributes(element, allowed, where):
        for name in element.attrib:
            if name not in allowed:
                fail("%s: unknown attribute %s" % (where, name))

    def boolean_attributes(element, names, where):
        for name in names:
            if name in element.attrib and element.attrib[name] not in BOOLEAN:
                fail("%s: %s is no boolean: %r" % (where, name, element.attrib[name]))

    def unsigned(text):
        return text is not None and re.fullmatch(r"[0-9]+", text) is not None

    # The root and its children in schema order.
    if root.tag != "fmiModelDescription":
        fail("the root is %s, not fmiModelDescription" % root.tag)
    known_attributes(root, ROOT_ATTRIBUTES, "fmiModelDescription")
    if root.get("fmiVersion") != "2.0":
        fail("fmiVersion is %r, not 2.0" % root.get("fmiVersion"))
    for required in ("modelName", "guid"):
        if not root.get(required):
            fail("fmiModelDescription needs %s" % required)
    if root.get("variableNamingConvention", "flat") not in {"flat", "structured"}:
        fail("variableNamingConvention is %r" % root.get("variableNamingConvention"))
    if "numberOfEventIndicators" in root.attrib and not unsigned(root.get("numberOfEventIndicators")):
        fail("numberOfEventIndicators is no unsigned integer")
    order = [child.tag for child in root]
    for tag in order:
        if tag not in ROOT_CHILDREN:
            fail("unknown element %s" % tag)
        elif order.count(tag) > 1:
            fail("%s appears %d times" % (tag, order.count(tag)))
    positions = [ROOT_CHILDREN.index(tag) for tag in order if tag in ROOT_CHILDREN]
    if positions != sorted(positions):
        fail("the elements are not in the schema's order: %s" % ", ".join(order))
    for tag in ("ModelVariables", "ModelStructure"):
        if tag not in order:
            fail("%s is missing" % tag)
    kinds = [child for child in root if child.tag in CAPABILITIES]
    if not kinds:
        fail("neither ModelExchange nor CoSimulation")
    for kind in kinds:
        known_attributes(kind, CAPABILITIES[kind.tag], kind.tag)
        boolean_attributes(kind, CAPABILITIES[kind.tag] - {"modelIdentifier", "maxOutputDerivativeOrder"}, kind.tag)
        if not IDENTIFIER.match(kind.get("modelIdentifier", "")):
            fail("%s: modelIdentifier %r is no C identifier" % (kind.tag, kind.get("modelIdentifier")))
        if len(list(kind)) > 0 and any(child.tag != "SourceFiles" for child in kind):
            fail("%s: unknown child element" % kind.tag)

    # The variables.
    model_variables = root.find("ModelVariables")
    variables = list(model_variables) if model_variables is not None else []
    names, references = set(), set()
    info = []  # per index: (element, causality, variability, initial, type element)
    for position, variable in enumerate(variables, start=1):
        where = "ScalarVariable %d (%s)" % (position, variable.get("name"))
        if variable.tag != "ScalarVariable":
            fail("ModelVariables holds %s" % variable.tag)
            info.append(None)
            continue
        known_attributes(variable, VARIABLE_ATTRIBUTES, where)
        boolean_attributes(variable, {"canHandleMultipleSetPerTimeInstant"}, where)
        name = variable.get("name")
        if not name:
            fail("%s needs a name" % where)
        elif name in names:
            fail("%s: the name is used twice" % where)
        names.add(name)
        reference = variable.get("valueReference")
        if not unsigned(reference) or int(reference) > 4294967295:
            fail("%s: valueReference %r is no unsigned 32-bit integer" % (where, reference))
        elif reference in references:
            fail("%s: valueReference %s is used twice" % (where, reference))
        references.add(reference)
        causality = variable.get("causality", "local")
        variability = variable.get("variability", "continuous")
        initial = variable.get("initial")
        if causality not in CAUSALITIES:
            fail("%s: unknown causality %r" % (where, causality))
        if variability not in VARIABILITIES:
            fail("%s: unknown variability %r" % (where, variability))
        if initial is not None and initial not in INITIALS:
            fail("%s: unknown initial %r" % (where, initial))
        types = [child for child in variable if child.tag in TYPE_ATTRIBUTES]
        others = [child.tag for child in variable if child.tag not in TYPE_ATTRIBUTES and child.tag != "Annotations"]
        if len(types) != 1 or others:
            fail("%s: needs exactly one of Real, Integer, Boolean, String, Enumeration" % where)
            info.append(None)
            continue
        element = types[0]
        known_attributes(element, TYPE_ATTRIBUTES[element.tag], where + " " + element.tag)
        if element.tag != "Real" and variability == "continuous":
            fail("%s: a %s cannot be continuous" % (where, element.tag))
        if element.tag == "Enumeration" and "declaredType" not in element.attrib:
            fail("%s: an Enumeration needs declaredType" % where)
        combination = COMBINATIONS.get((variability, causality))
        effective = initial
        if combination is None:
            fail("%s: causality %s with variability %s is not allowed" % (where, causality, variability))
        else:
            allowed, default = combination
            if initial is not None and initial not in allowed:
                fail("%s: initial %s is not allowed for %s %s" % (where, initial, causality, variability))
            if initial is None:
                effective = default
        needs_start = effective in {"exact", "approx"} or causality in {"input", "parameter"}
        forbids_start = effective == "calculated" or causality == "independent"
        if needs_start and "start" not in element.attrib:
            fail("%s: needs a start value" % where)
        if forbids_start and "start" in element.attrib:
            fail("%s: must not have a start value" % where)
        if "start" in element.attrib:
            start = element.get("start")
            if element.tag == "Real":
                try:
                    float(start)
                except ValueError:
                    fail("%s: start %r is no real" % (where, start))
            elif element.tag in {"Integer", "Enumeration"} and re.fullmatch(r"[+-]?[0-9]+", start) is None:
                fail("%s: start %r is no integer" % (where, start))
            elif element.tag == "Boolean" and start not in BOOLEAN:
                fail("%s: start %r is no boolean" % (where, start))
        boolean_attributes(element, {"relativeQuantity", "unbounded", "reinit"}, where)
        info.append((variable, causality, variability, effective, element))

    count = len(variables)

    def real_of(index):
        if not 1 <= index <= count or info[index - 1] is None:
            return None
        return info[index - 1]

    states = set()
    derivative_indices = set()
    for position, entry in enumerate(info, start=1):
        if entry is None or "derivative" not in entry[4].attrib:
            continue
        text = entry[4].get("derivative")
        state = int(text) if unsigned(text) else 0
        target = real_of(state)
        if target is None or target[4].tag != "Real":
            fail("ScalarVariable %d: derivative %r names no Real variable" % (position, text))
            continue
        if state == position:
            fail("ScalarVariable %d: a variable cannot be its own derivative" % position)
        states.add(state)
        derivative_indices.add(position)

    # The model structure.
    structure = root.find("ModelStructure")
    lists = {}
    if structure is not None:
        tags = [child.tag for child in structure]
        for tag in tags:
            if tag not in STRUCTURE_CHILDREN:
                fail("ModelStructure: unknown element %s" % tag)
        positions = [STRUCTURE_CHILDREN.index(tag) for tag in tags if tag in STRUCTURE_CHILDREN]
        if positions != sorted(positions) or len(set(tags)) != len(tags):
            fail("ModelStructure: elements out of order or repeated: %s" % ", ".join(tags))
        for child in structure:
            unknowns = list(child)
            if not unknowns:
                fail("ModelStructure/%s holds no Unknown" % child.tag)
            indices = []
            for unknown in unknowns:
                where = "ModelStructure/%s/%s" % (child.tag, unknown.tag)
                if unknown.tag != "Unknown":
                    fail("%s: only Unknown elements belong here" % where)
                    continue
                known_attributes(unknown, {"index", "dependencies", "dependenciesKind"}, where)
                text = unknown.get("index")
                if not unsigned(text) or not 1 <= int(text) <= count:
                    fail("%s: index %r names no ScalarVariable" % (where, text))
                    continue
                indices.append(int(text))
                dependencies = unknown.get("dependencies")
                if dependencies is not None:
                    for item in dependencies.split():
                        if not unsigned(item) or not 1 <= int(item) <= count:
                            fail("%s: dependency %r names no ScalarVariable" % (where, item))
                kinds = unknown.get("dependenciesKind")
                if kinds is not None:
                    if dependencies is None or len(kinds.split()) != len(dependencies.split()):
                        fail("%s: dependenciesKind does not match dependencies" % where)
            if len(set(indices)) != len(indices):
                fail("ModelStructure/%s lists an index twice" % child.tag)
            lists[child.tag] = indices

    outputs = [i for i, e in enumerate(info, start=1) if e is not None and e[1] == "output"]
    if lists.get("Outputs", []) != outputs:
        fail("ModelStructure/Outputs is %s, the outputs in index order are %s" % (lists.get("Outputs", []), outputs))
    if set(lists.get("Derivatives", [])) != derivative_indices:
        fail("ModelStructure/Derivatives is %s, the variables with a derivative attribute are %s"
             % (lists.get("Derivatives", []), sorted(derivative_indices)))
    wanted = set()
    for i, e in enumerate(info, start=1):
        if e is None:
            continue
        guessed = e[3] in {"approx", "calculated"}
        if (e[1] == "output" and guessed) or e[1] == "calculatedParameter":
            wanted.add(i)
        if (i in states or i in derivative_indices) and guessed:
            wanted.add(i)
    initial_unknowns = lists.get("InitialUnknowns", [])
    if initial_unknowns != sorted(wanted):
        fail("ModelStructure/InitialUnknowns is %s, the standard asks for %s" % (initial_unknowns, sorted(wanted)))

    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
