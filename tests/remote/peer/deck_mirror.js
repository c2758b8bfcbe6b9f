// Peer for the deck client's tests: a node-opcua server that mirrors the namespaces of a deck's
// server ("namespace_object" ... "namespace_diagnosis", indices 2 to 8) with nodes of every wire
// type the client reads and writes, and logs every request it receives on standard output as
// "REQ <channel> <service> [<node> [<type> <value>]]" (one line per node of a Read or Write), so
// that a test sees what was sent. On 127.0.0.1 with an ephemeral port, printed as "PORT <n>",
// then "NAMESPACES [...]". It ends when its standard input closes, or after 120 s.
// Options: --without=<uri> leaves that namespace out (its nodes go to namespace 1, the server's
// own); --login=<user>:<password> is the one login accepted (default user1:quimbelt);
// --stall-commands leaves every write of a command node unanswered.
// The seven methods of a deck's server sit on the object "server_methods"; a Call is logged as
// "REQ <channel> CallRequest <object> <method> <input as JSON>". They answer as a deck does, with
// two settings in "namespace_variable": SAVESTATE_FORM (0: one text "line 1\nline 2\n", 1:
// three pieces of 50,000 characters 'a', 'b' and 'c') and GETBUS_REPLY, the reply of GETBUS.
"use strict";
const { freePort, plainLoginServer, serveUntilInputCloses, runPeer } = require("./common.js");
const { Variant, DataType, StatusCodes, VariantArrayType } = require("node-opcua");

setTimeout(() => process.exit(3), 120000).unref();

const option = (name) => {
    const found = process.argv.find((a) => a.startsWith("--" + name + "="));
    return found ? found.substring(name.length + 3) : undefined;
};
const without = option("without");
const stallCommands = process.argv.includes("--stall-commands");
const login = option("login") || "user1:quimbelt";
const loginUser = login.substring(0, login.indexOf(":"));
const loginPassword = login.substring(login.indexOf(":") + 1);

function logRequest(request, channel) {
    const name = request.schema.name;
    const head = "REQ " + (channel ? channel.channelId : 0) + " " + name;
    if (name === "ReadRequest") {
        for (const item of request.nodesToRead) process.stdout.write(head + " " + item.nodeId.toString() + "\n");
    } else if (name === "WriteRequest") {
        for (const item of request.nodesToWrite) {
            const v = item.value.value;
            const shown = v.arrayType === VariantArrayType.Scalar ? v.value : Array.from(v.value || []);
            process.stdout.write(head + " " + item.nodeId.toString() + " " + DataType[v.dataType] + " " +
                JSON.stringify(shown) + "\n");
        }
    } else if (name === "CallRequest") {
        for (const item of request.methodsToCall) {
            const input = item.inputArguments.length ? item.inputArguments[0].value : null;
            process.stdout.write(head + " " + item.objectId.toString() + " " + item.methodId.toString() + " " +
                JSON.stringify(input) + "\n");
        }
    } else {
        process.stdout.write(head + "\n");
    }
}

async function main() {
    const port = await freePort();
    const server = await plainLoginServer(port, loginUser, loginPassword);

    const addressSpace = server.engine.addressSpace;
    const own = addressSpace.getOwnNamespace();
    const uris = ["namespace_object", "namespace_information", "namespace_variable", "namespace_method",
        "namespace_command", "namespace_parameter", "namespace_diagnosis"];
    const spaces = {};
    for (const uri of uris) spaces[uri] = uri === without ? own : addressSpace.registerNamespace(uri);
    const folder = spaces.namespace_object.addFolder(addressSpace.rootFolder.objects,
        { browseName: "server_variables", nodeId: "s=server_variables" });

    const scalar = (dataType, value) => new Variant({ dataType, value });
    function addNode(space, name, dataType, initial, options = {}) {
        let current = initial;
        space.addVariable({
            componentOf: folder,
            nodeId: "s=" + name,
            browseName: name,
            dataType: DataType[dataType],
            valueRank: options.valueRank === undefined ? -1 : options.valueRank,
            minimumSamplingInterval: 100,
            accessLevel: "CurrentRead | CurrentWrite",
            userAccessLevel: "CurrentRead | CurrentWrite",
            value: {
                get: () => current,
                // A setter of two arguments answers when it calls back: a stalled one never does.
                set: options.stall ? (v, callback) => { current = v; } : (v) => {
                    if (options.refuse) return StatusCodes.BadUserAccessDenied;
                    current = v;
                    return StatusCodes.Good;
                }
            }
        });
    }

    const variable = spaces.namespace_variable;
    addNode(variable, "CINT", DataType.Double, scalar(DataType.Double, 0.25));
    addNode(variable, "WFCMD", DataType.Double, scalar(DataType.Double, 0.5));
    addNode(variable, "XMODE", DataType.Int32, scalar(DataType.Int32, 3));
    addNode(variable, "LIMACT", DataType.Int32, scalar(DataType.Int32, 0));
    addNode(variable, "LABEL", DataType.String, scalar(DataType.String, "remote"));
    addNode(variable, "S99", DataType.String, scalar(DataType.String, "a".repeat(99)));
    addNode(variable, "S100", DataType.String, scalar(DataType.String, "b".repeat(100)));
    addNode(variable, "ARRAY", DataType.Double,
        new Variant({ dataType: DataType.Double, arrayType: VariantArrayType.Array, value: [1, 2, 3] }), { valueRank: 1 });
    addNode(variable, "I32", DataType.Int32, scalar(DataType.Int32, -7));
    addNode(variable, "SMALL", DataType.Int32, scalar(DataType.Int32, 1234));
    addNode(variable, "U32", DataType.UInt32, scalar(DataType.UInt32, 4000000000));
    addNode(variable, "U16", DataType.UInt16, scalar(DataType.UInt16, 65535));
    addNode(variable, "U8", DataType.Byte, scalar(DataType.Byte, 200));
    addNode(variable, "REFUSE", DataType.Int32, scalar(DataType.Int32, 1), { refuse: true });
    addNode(variable, "REFUSE32", DataType.UInt32, scalar(DataType.UInt32, 1), { refuse: true });
    addNode(variable, "a=b", DataType.Double, scalar(DataType.Double, 4.5));
    for (const command of ["command_integ_cint", "command_run", "command_reset"])
        addNode(spaces.namespace_command, command, DataType.Int32, scalar(DataType.Int32, 0), { stall: stallCommands });
    const settings = {};
    const setting = (name, dataType, initial) => {
        settings[name] = initial;
        variable.addVariable({
            componentOf: folder, nodeId: "s=" + name, browseName: name, dataType: DataType[dataType],
            minimumSamplingInterval: 100,
            accessLevel: "CurrentRead | CurrentWrite", userAccessLevel: "CurrentRead | CurrentWrite",
            value: {
                get: () => new Variant({ dataType, value: settings[name] }),
                set: (v) => { settings[name] = v.value; return StatusCodes.Good; }
            }
        });
    };
    setting("SAVESTATE_FORM", DataType.Int32, 0);
    setting("GETBUS_REPLY", DataType.String, "");

    const answers = {
        method_run: (input) => "RUN output." + input,
        method_reset: (input) => "RESET output: " + input,
        method_integ_cint: (input) => "INTEG_CINT output." + input,
        method_save_state: () => settings.SAVESTATE_FORM === 1
            ? ["a", "b", "c"].map((c) => c.repeat(50000)) : "line 1\nline 2\n",
        method_restore_state: (input) => "RESTORESTATE output." + input,
        method_getbus: () => settings.GETBUS_REPLY,
        method_setbus: () => ""
    };
    const methodSpace = spaces.namespace_method;
    const holder = spaces.namespace_object.addObject({ organizedBy: addressSpace.rootFolder.objects,
        browseName: "server_methods", nodeId: "s=server_methods" });
    for (const [name, answer] of Object.entries(answers)) {
        const m = methodSpace.addMethod(holder, {
            nodeId: "s=" + name,
            browseName: name,
            inputArguments: [{ name: "MyInput", dataType: DataType.String, valueRank: -1 }],
            outputArguments: [{ name: "MyOutput", dataType: DataType.String, valueRank: -1 }]
        });
        m.bindMethod((inputArguments, context, callback) => {
            const out = answer(String(inputArguments[0].value));
            const value = Array.isArray(out)
                ? new Variant({ dataType: DataType.String, arrayType: VariantArrayType.Array, value: out })
                : new Variant({ dataType: DataType.String, value: out });
            callback(null, { statusCode: StatusCodes.Good, outputArguments: [value] });
        });
    }
    addNode(spaces.namespace_parameter, "parameter_verbosity", DataType.Int32, scalar(DataType.Int32, 2));
    const diagnosis = spaces.namespace_diagnosis;
    addNode(diagnosis, "diagnosis_cint_rt_factor", DataType.Double, scalar(DataType.Double, 1.5));
    addNode(diagnosis, "diagnosis_cint_rt_ok", DataType.Int32, scalar(DataType.Int32, 1));
    addNode(diagnosis, "diagnosis_cint_error_msg", DataType.String, scalar(DataType.String, "fine"));
    // Namespace 1 answers CINT with a value of its own, so a fallback to it shows.
    if (without !== "namespace_variable") addNode(own, "CINT", DataType.Double, scalar(DataType.Double, 7.5));

    server.on("request", logRequest);
    await serveUntilInputCloses(server, port,
        ["NAMESPACES " + JSON.stringify(addressSpace.getNamespaceArray().map((n) => n.namespaceUri))]);
}

runPeer(main);
