/*
 * Reads and writes an account's hint through three CAppPrefs fields: question number, encrypted
 * question text and encrypted hint. An answer is checked by decrypting the stored question with it
 * and comparing the result with the known question text. Only after that check is the hint
 * decrypted with the same answer. Save and Restore copy the three fields exactly as stored.
 */
#include "app/HintStore.h"

#include "resources/Strings.h"
#include "security/StoredForms.h"
#include "storage/AppPrefs.h"

CHintStore::State CHintStore::GetHintState() const
{
    // A positive question number alone decides HintWithQuestion, whatever the hint field holds.
    if (CAppPrefs::GetHintQNo(m_user) > 0)
        return HintWithQuestion;
    return CAppPrefs::GetHintQAnswer(m_user).empty() ? NoHint : HintWithoutQuestion;
}

std::string CHintStore::GetQuestionText() const
{
    const int number = CAppPrefs::GetHintQNo(m_user);
    // A number outside 1 to kHintQuestionCount gives empty text, which VerifyAnswer treats as
    // failure.
    if (number < 1 || number > kHintQuestionCount)
        return {};
    return HintQuestionText(number).toStdString(); // the questions are plain ASCII
}

bool CHintStore::VerifyAnswer(std::string_view answer) const
{
    if (answer.empty() || CAppPrefs::GetHintQNo(m_user) < 1)
        return false;
    const std::string question = GetQuestionText();
    const std::string storedQuestion = CAppPrefs::GetHintQuestion(m_user);
    if (question.empty() || storedQuestion.empty())
        return false;
    // For example, with question 3 set, answer "x" is right only if decrypting the stored question
    // with "x" gives back question 3's text exactly.
    return DecryptHint(answer, storedQuestion) == question;
}

std::string CHintStore::GetHint(std::string_view key, bool check) const
{
    // With check false, any non-empty key decrypts the hint; the hint-without-question path relies
    // on this.
    if (key.empty() || (check && !VerifyAnswer(key)))
        return {};
    return DecryptHint(key, CAppPrefs::GetHintQAnswer(m_user));
}

bool CHintStore::SetHint(int questionNumber, std::string_view answer, std::string_view hint) const
{
    std::string_view key;
    if (questionNumber < 1 || answer.empty()) {
        // A number below 1 with an answer is refused, and so is an empty hint without a question.
        if (!answer.empty() || hint.empty())
            return false;
        // Number 0 marks a hint without question, whatever number came with the
        // empty answer: with any other the hint could never be read back.
        if (!CAppPrefs::SetHintQNo(m_user, 0) || !CAppPrefs::SetHintQuestion(m_user, {}))
            return false;
        key = kBlankQueryKey;
    } else {
        if (questionNumber > kHintQuestionCount)
            return false;
        const std::string question = HintQuestionText(questionNumber).toStdString();
        if (!CAppPrefs::SetHintQNo(m_user, questionNumber)
            || !CAppPrefs::SetHintQuestion(m_user, EncryptHint(answer, question)))
            return false;
        key = answer;
    }
    return CAppPrefs::SetHintQAnswer(m_user, EncryptHint(key, hint)).IsOk();
}

bool CHintStore::ClearHint() const
{
    // All three fields are cleared even if one write fails; the result is true only when every
    // write succeeded.
    const bool number = CAppPrefs::SetHintQNo(m_user, 0).IsOk();
    const bool hint = CAppPrefs::SetHintQAnswer(m_user, {}).IsOk();
    const bool question = CAppPrefs::SetHintQuestion(m_user, {}).IsOk();
    return number && hint && question;
}

CHintStore::Saved CHintStore::Save() const
{
    return { CAppPrefs::GetHintQNo(m_user), CAppPrefs::GetHintQuestion(m_user),
             CAppPrefs::GetHintQAnswer(m_user) };
}

bool CHintStore::Restore(const Saved& saved) const
{
    // Each field is written regardless of the others' outcome, so as much of the saved hint as
    // possible comes back.
    const bool number = CAppPrefs::SetHintQNo(m_user, saved.questionNumber).IsOk();
    const bool question = CAppPrefs::SetHintQuestion(m_user, saved.question).IsOk();
    const bool hint = CAppPrefs::SetHintQAnswer(m_user, saved.hint).IsOk();
    return number && question && hint;
}
