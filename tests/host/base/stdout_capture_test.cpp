/*
 * Checks that captureStdout runs a callable and returns what it printed, through C stdio and
 * iostreams alike, as one string. The cases cover back-to-back captures, a length limit, a
 * callable that throws and captures started from several threads.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/stdout_capture.h"

namespace velidor::host::test {
namespace {

TEST(StdoutCapture, TakesCStdioAndStreamOutputAndGivesStandardOutputBack) {
    const std::string text = captureStdout([] {
        std::printf("from printf\n");
        std::cout << "from cout" << std::endl;
    });
    EXPECT_EQ(text, "from printf\nfrom cout\n");
    // Nothing captured afterwards: a second capture sees only its own text.
    EXPECT_EQ(captureStdout([] { std::printf("again\n"); }), "again\n");
    // The second argument caps the text: of ten characters the first four come back.
    EXPECT_EQ(captureStdout([] { std::printf("0123456789"); }, 4), "0123");
}

TEST(StdoutCapture, AnExceptionPassesThroughAndTheNextCaptureStillWorks) {
    EXPECT_THROW(captureStdout([] {
                     std::printf("lost\n");
                     throw std::runtime_error("failed");
                 }),
                 std::runtime_error);
    EXPECT_EQ(captureStdout([] { std::printf("after\n"); }), "after\n");
}

TEST(StdoutCapture, CapturesOnSeveralThreadsEachSeeTheirOwnLine) {
    // Sized up front, so each thread writes its own element and nothing reallocates.
    std::vector<std::string> texts(6);
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < texts.size(); ++k)
        threads.emplace_back([&texts, k] {
            const std::string line = "thread " + std::to_string(k) + "\n";
            texts[k] = captureStdout([&] { std::cout << line << std::flush; });
        });
    for (std::thread& t : threads) t.join();
    // Looks for the line within the text, so output from another thread in the same string would
    // not fail the case.
    for (std::size_t k = 0; k < texts.size(); ++k)
        EXPECT_NE(texts[k].find("thread " + std::to_string(k) + "\n"), std::string::npos) << texts[k];
}

}  // namespace
}  // namespace velidor::host::test
