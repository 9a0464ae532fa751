#pragma once

#include <string>
#include <string_view>

class CUserItem;

// The password hint of one account, kept encrypted in its preferences row: a
// question number, the question's text encrypted with the answer as key, and the
// hint encrypted with the answer (or with a fixed key when there is no question).
// The hint can only be read back with the right answer.
class CHintStore
{
public:
    enum State
    {
        NoHint = 0,
        HintWithoutQuestion = 1,
        HintWithQuestion = 2,
    };

    // The key of a hint stored without a question.
    static constexpr std::string_view kBlankQueryKey = "Blank query ?";
    // Only this many bytes of an answer make up its key.
    static constexpr int kAnswerLimit = 16;

    explicit CHintStore(const CUserItem* user)
        : m_user(user)
    {
    }

    State GetHintState() const;
    // The text (Windows-1252) of the stored question number; empty when none.
    std::string GetQuestionText() const;
    bool VerifyAnswer(std::string_view answer) const;
    // The hint decrypted with key; empty for an empty key or, with check, a wrong answer.
    std::string GetHint(std::string_view key, bool check) const;
    // Question number below 1 with an empty answer: a hint without question. A
    // number of 1 to 6 with an answer: a hint behind that question. False for
    // any other combination, an empty hint without question, or a failed write.
    bool SetHint(int questionNumber, std::string_view answer, std::string_view hint) const;
    bool ClearHint() const;

    // The stored hint as it is (encrypted), to put back when the password it
    // was set for could not be changed.
    struct Saved
    {
        int questionNumber = 0;
        std::string question;
        std::string hint;
    };
    Saved Save() const;
    bool Restore(const Saved& saved) const;

private:
    const CUserItem* m_user;
};
