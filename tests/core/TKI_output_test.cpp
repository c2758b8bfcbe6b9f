#include "core/TKI_output.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

namespace {

// A host object that collects what it receives; it derives virtually from the interface as
// host classes do.
class RecordingFunctor : public virtual TKI_outputFunctor {
public:
    void operator()(const char* text) override { received.push_back(text); }
    std::vector<std::string> received;
};

class ThrowingFunctor : public TKI_outputFunctor {
public:
    void operator()(const char*) override { throw std::runtime_error("host failure"); }
};

// What the output function saw, and what it answers next.
struct FunctionLog {
    std::vector<std::string> texts;
    std::vector<bool> firstCalls;
    std::vector<bool> answers;  // consumed front to back; true once exhausted
    bool throwNext = false;
};
FunctionLog functionLog;

bool recordingFunction(const char* text, bool firstCall)
{
    if (functionLog.throwNext) {
        functionLog.throwNext = false;
        throw std::runtime_error("host failure");
    }
    functionLog.texts.push_back(text);
    functionLog.firstCalls.push_back(firstCall);
    const std::size_t call = functionLog.texts.size() - 1;
    return call < functionLog.answers.size() ? functionLog.answers[call] : true;
}

// A stream buffer that keeps what is written and how much of it had been written when it was
// last flushed.
class RecordingBuffer : public std::streambuf {
public:
    std::string text;
    int syncs = 0;
    std::size_t flushedSize = 0;

protected:
    int overflow(int c) override
    {
        if (c != traits_type::eof())
            text.push_back(static_cast<char>(c));
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        text.append(s, static_cast<std::size_t>(n));
        return n;
    }
    int sync() override
    {
        ++syncs;
        flushedSize = text.size();
        return 0;
    }
};

// Redirects std::cout and std::cerr into recording buffers for its lifetime.
class StandardStreamsCapture {
public:
    StandardStreamsCapture()
        : m_oldOut(std::cout.rdbuf(&out)), m_oldErr(std::cerr.rdbuf(&err))
    {
    }
    ~StandardStreamsCapture()
    {
        std::cout.rdbuf(m_oldOut);
        std::cerr.rdbuf(m_oldErr);
    }
    RecordingBuffer out;
    RecordingBuffer err;

private:
    std::streambuf* m_oldOut;
    std::streambuf* m_oldErr;
};

class OutputChannels : public ::testing::Test {
protected:
    void SetUp() override { functionLog = FunctionLog(); }
    TKI_output output;
};

}  // namespace

TEST_F(OutputChannels, WithoutFunctionTextGoesToStandardOutputAndIsFlushed)
{
    StandardStreamsCapture capture;
    std::ostringstream stream;
    stream << "value " << 42 << '\n';
    const std::string expected[] = {"first line\n", "first line\nvalue 42\n",
                                    std::string("first line\nvalue 42\nwith\0nul", 28)};
    for (int i = 0; i < 3; ++i) {
        const int errSyncs = capture.err.syncs;
        if (i == 0)
            EXPECT_TRUE(output.send(std::string("first line\n")));
        else if (i == 1)
            EXPECT_TRUE(output.send(stream));
        else
            EXPECT_TRUE(output.send(std::string("with\0nul", 8)));
        // Every text is written whole and flushed before send returns; standard error too.
        EXPECT_EQ(capture.out.text, expected[i]);
        EXPECT_EQ(capture.out.flushedSize, expected[i].size());
        EXPECT_GT(capture.err.syncs, errSyncs);
    }
    EXPECT_EQ(capture.err.text, "");
}

TEST_F(OutputChannels, OutputFunctionReceivesTextsAndTheFirstCallFlag)
{
    EXPECT_FALSE(output.setFunction(nullptr));
    ASSERT_TRUE(output.setFunction(&recordingFunction));

    // Refused texts leave the flag set; once a text is accepted it stays cleared.
    functionLog.answers = {false, false, true, false, true};
    StandardStreamsCapture capture;
    EXPECT_FALSE(output.send(std::string("a")));
    EXPECT_FALSE(output.send(std::string("b")));
    EXPECT_TRUE(output.send(std::string("c")));
    EXPECT_FALSE(output.send(std::string("d")));
    std::ostringstream stream;
    stream << "e" << 5;
    EXPECT_TRUE(output.send(stream));

    EXPECT_EQ(functionLog.texts, (std::vector<std::string>{"a", "b", "c", "d", "e5"}));
    EXPECT_EQ(functionLog.firstCalls, (std::vector<bool>{true, true, true, false, false}));
    EXPECT_EQ(capture.out.text, "");
}

TEST_F(OutputChannels, ExceptionFromOutputFunctionIsFalseAndKeepsTheFlag)
{
    ASSERT_TRUE(output.setFunction(&recordingFunction));
    functionLog.throwNext = true;
    EXPECT_FALSE(output.send(std::string("lost")));
    EXPECT_TRUE(output.send(std::string("kept")));
    EXPECT_EQ(functionLog.texts, (std::vector<std::string>{"kept"}));
    EXPECT_EQ(functionLog.firstCalls, (std::vector<bool>{true}));
}

TEST_F(OutputChannels, RegisteringFunctors)
{
    RecordingFunctor first, second, third;
    std::string name = "stale";
    EXPECT_FALSE(output.workingFunctor(name));
    EXPECT_EQ(name, "");

    EXPECT_FALSE(output.addFunctor("null", nullptr));
    EXPECT_EQ(output.size(), 0);

    EXPECT_TRUE(output.addFunctor("a", &first));
    EXPECT_TRUE(output.workingFunctor(name));
    EXPECT_EQ(name, "a");
    EXPECT_TRUE(output.addFunctor("b", &second));
    EXPECT_TRUE(output.workingFunctor(name));
    EXPECT_EQ(name, "b");

    // A name already taken changes nothing: neither the entry nor the working functor.
    EXPECT_FALSE(output.addFunctor("a", &third));
    EXPECT_EQ(output.size(), 2);
    EXPECT_TRUE(output.workingFunctor(name));
    EXPECT_EQ(name, "b");
    EXPECT_EQ(output.getFunctor(), &second);
    ASSERT_TRUE(output.setWorkingFunctorAs("a"));
    EXPECT_EQ(output.getFunctor(), &first);

    EXPECT_FALSE(output.setWorkingFunctorAs("absent"));
    EXPECT_TRUE(output.workingFunctor(name));
    EXPECT_EQ(name, "a");
    EXPECT_EQ(output.size(), 2);
}

TEST_F(OutputChannels, RemovingFunctors)
{
    RecordingFunctor first, second;
    ASSERT_TRUE(output.addFunctor("a", &first));
    ASSERT_TRUE(output.addFunctor("b", &second));

    EXPECT_FALSE(output.removeFunctor("absent"));
    // The working name cannot be removed, whether the working functor is on or off.
    EXPECT_FALSE(output.removeFunctor("b"));
    EXPECT_TRUE(output.deactivateWorkingFunctor());
    EXPECT_FALSE(output.removeFunctor("b"));
    EXPECT_EQ(output.size(), 2);

    EXPECT_TRUE(output.removeFunctor("a"));
    EXPECT_EQ(output.size(), 1);
    EXPECT_FALSE(output.removeFunctor("a"));
    EXPECT_FALSE(output.setWorkingFunctorAs("a"));
}

TEST_F(OutputChannels, SendUsingFunctorsDeliversToTheActiveWorkingFunctor)
{
    RecordingFunctor first, second;
    EXPECT_FALSE(output.sendUsingFunctors("nobody"));

    ASSERT_TRUE(output.addFunctor("a", &first));
    ASSERT_TRUE(output.addFunctor("b", &second));
    EXPECT_TRUE(output.sendUsingFunctors("to b"));

    EXPECT_TRUE(output.deactivateWorkingFunctor());
    std::string name;
    EXPECT_FALSE(output.workingFunctor(name));
    EXPECT_EQ(name, "b");
    EXPECT_FALSE(output.sendUsingFunctors("dropped"));

    ASSERT_TRUE(output.setWorkingFunctorAs("a"));
    EXPECT_TRUE(output.sendUsingFunctors("to a"));

    EXPECT_EQ(first.received, (std::vector<std::string>{"to a"}));
    EXPECT_EQ(second.received, (std::vector<std::string>{"to b"}));

    // The output function and standard output are not involved.
    StandardStreamsCapture capture;
    ASSERT_TRUE(output.setFunction(&recordingFunction));
    EXPECT_TRUE(output.sendUsingFunctors("again a"));
    EXPECT_TRUE(functionLog.texts.empty());
    EXPECT_EQ(capture.out.text, "");
}

TEST_F(OutputChannels, ExceptionFromFunctorIsFalse)
{
    ThrowingFunctor failing;
    ASSERT_TRUE(output.addFunctor("f", &failing));
    EXPECT_FALSE(output.sendUsingFunctors("text"));
}

TEST_F(OutputChannels, LookUpOfAnUnregisteredWorkingNameEntersAnEmptyEntry)
{
    EXPECT_EQ(output.getFunctor(), nullptr);
    EXPECT_EQ(output.size(), 1);
    // The empty entry holds the name: a functor can no longer be added under it.
    RecordingFunctor functor;
    EXPECT_FALSE(output.addFunctor("", &functor));

    // Activated, the empty entry delivers nowhere and still reports success.
    ASSERT_TRUE(output.setWorkingFunctorAs(""));
    EXPECT_TRUE(output.sendUsingFunctors("into the void"));
    EXPECT_EQ(output.size(), 1);
    EXPECT_TRUE(functor.received.empty());
}
