// TKI_xmlWrapper::load on large generated documents, beside `xmllint --noout` on the same files,
// at three sizes to show that loading time grows linearly with the size of the file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>

#include "core/TKI_files.h"
#include "xml/TKI_xmlNode.h"
#include "xml/TKI_xmlWrapper.h"

namespace {

// A document of about `megabytes` MB: groups of variables with attributes, some of them with
// entities, and a CDATA note per group.
std::string generateDocument(int megabytes)
{
    const std::size_t target = static_cast<std::size_t>(megabytes) * 1000 * 1000;
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";
    text += "<deck version=\"1.3\" name=\"generated\">\n";
    for (int group = 0; text.size() < target; ++group) {
        const std::string g = std::to_string(group);
        text += "   <group name=\"g" + g + "\" kind=\"component\">\n";
        for (int v = 0; v < 20; ++v) {
            const std::string n = std::to_string(v);
            text += "      <var name=\"g" + g + ".v" + n + "\" type=\"REAL\" value=\"" + n +
                    ".25e-3\" unit=\"m/s\" desc=\"flow &amp; pressure &lt;" + n + "&gt;\"/>\n";
        }
        text += "      <![CDATA[note for group " + g + "]]>\n";
        text += "   </group>\n\n";
    }
    text += "</deck>\n";
    return text;
}

// The generated files, written once into the temporary folder and removed at exit.
class GeneratedFiles {
public:
    ~GeneratedFiles()
    {
        for (const auto& entry : paths_) {
            removeFile(entry.second);
        }
    }
    const std::string& path(int megabytes)
    {
        auto found = paths_.find(megabytes);
        if (found == paths_.end()) {
            const std::string path =
                getTempFolder() + "/bench_xml_load_" + std::to_string(megabytes) + "MB.xml";
            writeStringToFile(path, generateDocument(megabytes));
            found = paths_.emplace(megabytes, path).first;
        }
        return found->second;
    }

private:
    std::map<int, std::string> paths_;
};

GeneratedFiles& files()
{
    static GeneratedFiles instance;
    return instance;
}

// The size of a file in bytes.
std::size_t fileSize(const std::string& path)
{
    std::string bytes;
    readFileToString(path, bytes);
    return bytes.size();
}

void BM_load(benchmark::State& state)
{
    const int megabytes = static_cast<int>(state.range(0));
    const std::string& path = files().path(megabytes);
    const std::size_t bytes = fileSize(path);
    for (auto _ : state) {
        TKI_xmlWrapper document;
        std::string errors;
        if (!document.load(path, "deck", "1.3", errors)) {
            state.SkipWithError(errors.c_str());
            break;
        }
        benchmark::DoNotOptimize(document.getRoot());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_xmllint(benchmark::State& state)
{
    const int megabytes = static_cast<int>(state.range(0));
    const std::string& path = files().path(megabytes);
    const std::size_t bytes = fileSize(path);
    const std::string command = "xmllint --noout '" + path + "' > /dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("xmllint failed or is not installed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

}  // namespace

BENCHMARK(BM_load)->Arg(5)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_xmllint)->Arg(5)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
