// Throughput of the field cipher and of raw Rijndael ECB (16-byte blocks) beside
// OpenSSL's AES-128-ECB on the same data. OpenSSL runs on its software path (AES-NI
// masked off, as on processors without it); its AES-NI figure is printed for
// information from a child process that keeps the hardware instructions.
//
//   bench_cipher                 the full report
//   bench_cipher --openssl-only  OpenSSL's raw ECB figures under the current OPENSSL_ia32cap

#include "security/Rijndael.h"
#include "security/StoredForms.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#ifdef TESSARIN_HAVE_OPENSSL
#include <openssl/crypto.h>
#include <openssl/evp.h>
#endif

namespace {

// AES-NI (and PCLMULQDQ) bits cleared: OpenSSL falls back to its software path.
constexpr const char* kNoAesNi = "~0x200000200000000";
// SSSE3 cleared as well: OpenSSL's plain T-table code instead of its vector-permute code.
constexpr const char* kTablesOnly = "~0x200020200000000";

// 16u << 20 is 16 MiB (16,777,216 bytes), a whole number of 16-byte blocks, so both ciphers can
// run ECB over the buffer without padding; the report prints it as kBulkBytes >> 20, that is 16.
constexpr size_t kBulkBytes = 16u << 20;
// The number of field texts; SampleTexts makes every fiftieth of them long.
constexpr int kTextCount = 200000;
// Each job runs this many times and only its fastest run is reported.
constexpr int kRounds = 9;

// One 16-byte key serves CRijndael, CTextCipher and OpenSSL's AES-128, so every cipher works with
// the same key.
const unsigned char kKey[16]
    = { 'm', 'a', 's', 't', 'e', 'r', ' ', 'p', 'a', 's', 's', 'w', 'o', 'r', 'd', ' ' };

// One measured piece of work and the best time seen for it.
struct Job
{
    // The timed work must leave its output in place, because a later job reads it: bulk decrypt
    // reads what bulk encrypt wrote.
    std::function<void()> work;
    // The bytes credited to one run; for the text jobs this is the padded total from StoredBytes,
    // not the plain length.
    size_t bytes = 0;
    // Starts far above any real time, so the first measured run always replaces it.
    double bestSeconds = 1e300;

    // Megabytes of 1e6 bytes, not MiB: 16 MiB in 0.1 s gives 167.8 MB/s.
    double MegabytesPerSecond() const { return bytes / bestSeconds / 1e6; }
};

// The jobs run in turn, round after round, so that a machine busy with other work
// slows all of them alike; each keeps its best time.
void RunInterleaved(const std::vector<Job*>& jobs, int rounds)
{
    // Round-major order: every job runs once before any job runs a second time, which also puts
    // each encrypt before its decrypt in round 0.
    for (int round = 0; round < rounds; ++round)
        for (Job* job : jobs) {
            const auto start = std::chrono::steady_clock::now();
            job->work();
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            // Keeping the minimum means a round slowed by other work on the machine leaves no mark
            // on the figure.
            job->bestSeconds = std::min(job->bestSeconds, took.count());
        }
}

std::vector<unsigned char> RandomBytes(size_t n)
{
    // Seed 1 gives the same bulk data on every run, including in the --openssl-only child, which
    // builds its own copy.
    std::mt19937 engine(1);
    std::vector<unsigned char> bytes(n);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(engine());
    return bytes;
}

// Field values as a safe holds them: names, log-ins, numbers, dates, now and then a note.
std::vector<std::string> SampleTexts()
{
    // Seed 2 fixes the text set, so runs measure the same texts.
    std::mt19937 engine(2);
    std::vector<std::string> texts;
    texts.reserve(kTextCount);
    for (int i = 0; i < kTextCount; ++i) {
        // Texts with i = 0, 50, 100, … are 200 to 599 characters, the rest 3 to 32; of 200,000
        // texts, 4,000 are long.
        const int length
            = i % 50 == 0 ? 200 + static_cast<int>(engine() % 400) : 3 + static_cast<int>(engine() % 30);
        std::string text(length, ' ');
        for (char& c : text)
            c = static_cast<char>('!' + engine() % 90);
        texts.push_back(std::move(text));
    }
    return texts;
}

// Rounds each text up to whole 16-byte blocks (3 gives 16, 16 stays 16, 17 gives 32), the same
// padding both EncryptTexts methods apply.
size_t StoredBytes(const std::vector<std::string>& texts)
{
    size_t total = 0;
    for (const auto& t : texts)
        total += (t.size() + 15) / 16 * 16;
    return total;
}

// Encrypt and decrypt jobs over one data set.
struct JobPair
{
    Job encrypt;
    Job decrypt;
};

class COurs
{
public:
    // The inputs are held by reference, so bulk and texts must outlive the object, as they do in
    // main.
    COurs(const std::vector<unsigned char>& bulk, const std::vector<std::string>& texts)
        : m_bulk(bulk)
        , m_texts(texts)
        , m_bulkOut(bulk.size())
        , m_bulkBack(bulk.size())
        , m_stored(texts.size())
        , m_textCipher(std::string_view(reinterpret_cast<const char*>(kKey), 16))
    {
        // The report's header states key and block lengths of 16 for this setup, that is AES-128.
        m_cipher.SetKey(kKey, nullptr, 16, 16);
        // The lambdas capture this, so the jobs in main point into this object and it must stay
        // where it was built.
        bulkJobs.encrypt = { [this] { m_cipher.EncryptEcb(m_bulk.data(), m_bulkOut.data(), m_bulk.size()); },
                             bulk.size() };
        // Decrypt reads m_bulkOut, so it only makes sense after the encrypt job has run;
        // RunInterleaved's order guarantees that.
        bulkJobs.decrypt
            = { [this] { m_cipher.DecryptEcb(m_bulkOut.data(), m_bulkBack.data(), m_bulkOut.size()); },
                bulk.size() };
        textJobs.encrypt = { [this] { EncryptTexts(); }, StoredBytes(texts) };
        textJobs.decrypt = { [this] { DecryptTexts(); }, StoredBytes(texts) };
    }

    // Meaningful only after a decrypt pass: the bulk round trip must equal the input and no text
    // may come back different.
    bool Verified() const { return m_bulkBack == m_bulk && m_mismatches == 0; }

    JobPair bulkJobs;
    JobPair textJobs;

private:
    void EncryptTexts()
    {
        // Each round overwrites every stored form, so decrypt always works on the latest
        // encryption.
        for (size_t i = 0; i < m_texts.size(); ++i)
            m_stored[i] = m_textCipher.EncryptText(m_texts[i]);
    }

    void DecryptTexts()
    {
        // Reset on each pass, so the count covers only the last round.
        m_mismatches = 0;
        for (size_t i = 0; i < m_texts.size(); ++i)
            m_mismatches += m_textCipher.DecryptText(m_stored[i]) != m_texts[i];
    }

    const std::vector<unsigned char>& m_bulk;
    const std::vector<std::string>& m_texts;
    std::vector<unsigned char> m_bulkOut;
    std::vector<unsigned char> m_bulkBack;
    std::vector<std::string> m_stored;
    CRijndael m_cipher;
    CTextCipher m_textCipher;
    size_t m_mismatches = 0;
};

std::string OwnPath()
{
    char path[4096] = {};
    // readlink writes no terminating NUL, so the length n builds the string; on failure the result
    // is empty.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

#ifdef TESSARIN_HAVE_OPENSSL
// AES-128-ECB without padding through EVP, on contexts keyed once.
class COpenSsl
{
public:
    COpenSsl(const std::vector<unsigned char>& bulk, const std::vector<std::string>& texts)
        : m_bulk(bulk)
        , m_texts(texts)
        , m_bulkOut(bulk.size())
        , m_bulkBack(bulk.size())
        , m_stored(texts.size())
    {
        // ECB takes no IV, hence nullptr.
        EVP_EncryptInit_ex(m_encrypt, EVP_aes_128_ecb(), nullptr, kKey, nullptr);
        EVP_DecryptInit_ex(m_decrypt, EVP_aes_128_ecb(), nullptr, kKey, nullptr);
        // Padding off: every input is already whole blocks (the 16 MiB buffer, or texts padded in
        // EncryptTexts), so output length equals input length, which the in-place calls need.
        EVP_CIPHER_CTX_set_padding(m_encrypt, 0);
        EVP_CIPHER_CTX_set_padding(m_decrypt, 0);
        bulkJobs.encrypt
            = { [this] { Run(m_encrypt, m_bulk.data(), m_bulkOut.data(), m_bulk.size()); }, bulk.size() };
        bulkJobs.decrypt
            = { [this] { Run(m_decrypt, m_bulkOut.data(), m_bulkBack.data(), m_bulk.size()); }, bulk.size() };
        textJobs.encrypt = { [this] { EncryptTexts(); }, StoredBytes(texts) };
        textJobs.decrypt = { [this] { DecryptTexts(); }, StoredBytes(texts) };
    }

    ~COpenSsl()
    {
        // Frees the contexts created by the member initialisers.
        EVP_CIPHER_CTX_free(m_encrypt);
        EVP_CIPHER_CTX_free(m_decrypt);
    }

    // Copying is deleted because a copy would free the same two contexts a second time.
    COpenSsl(const COpenSsl&) = delete;
    COpenSsl& operator=(const COpenSsl&) = delete;

    JobPair bulkJobs;
    JobPair textJobs;

private:
    static void Run(EVP_CIPHER_CTX* ctx, const unsigned char* in, unsigned char* out, size_t n)
    {
        int written = 0;
        // With padding off and whole-block input, one update writes all n bytes, so no final call
        // follows; n fits in int for 16 MiB.
        EVP_CipherUpdate(ctx, out, &written, in, static_cast<int>(n));
    }

    // The same per-text work as the field cipher: a fresh zero-padded string, one call.
    void EncryptTexts()
    {
        for (size_t i = 0; i < m_texts.size(); ++i) {
            std::string padded(m_texts[i]);
            // Zero padding to the next block: 5 characters become 16 bytes and 20 become 32,
            // matching StoredBytes.
            padded.resize((padded.size() + 15) / 16 * 16, '\0');
            auto* p = reinterpret_cast<unsigned char*>(padded.data());
            Run(m_encrypt, p, p, padded.size());
            m_stored[i] = std::move(padded);
        }
    }

    void DecryptTexts()
    {
        for (const std::string& stored : m_stored) {
            std::string plain(stored);
            auto* p = reinterpret_cast<unsigned char*>(plain.data());
            Run(m_decrypt, p, p, plain.size());
            // Cutting at the first NUL strips the zero padding; the result is discarded, because
            // this job exists only to be timed.
            plain.resize(std::strlen(plain.c_str()));
        }
    }

    const std::vector<unsigned char>& m_bulk;
    const std::vector<std::string>& m_texts;
    std::vector<unsigned char> m_bulkOut;
    std::vector<unsigned char> m_bulkBack;
    std::vector<std::string> m_stored;
    EVP_CIPHER_CTX* m_encrypt = EVP_CIPHER_CTX_new();
    EVP_CIPHER_CTX* m_decrypt = EVP_CIPHER_CTX_new();
};

// OpenSSL reads OPENSSL_ia32cap once, when the library loads: another capability
// mask needs another process.
bool ChildFigures(const char* mask, double& encrypt, double& decrypt)
{
    // With a mask, the child runs with OPENSSL_ia32cap set to it; with nullptr, the variable is
    // removed, so libcrypto sees the processor's full capabilities.
    const std::string environment
        = mask ? "OPENSSL_ia32cap='" + std::string(mask) + "' " : std::string("env -u OPENSSL_ia32cap ");
    // The child is this same program in --openssl-only mode, started through the shell; its stdout
    // is read.
    FILE* child = popen((environment + "'" + OwnPath() + "' --openssl-only").c_str(), "r");
    if (!child)
        return false;
    // Expects the two numbers PrintOpenSslOnly prints, for example "812.3 790.1".
    const int read = std::fscanf(child, "%lf %lf", &encrypt, &decrypt);
    // Succeeds only when the child exits with 0 and both numbers were read; otherwise the caller
    // prints no row.
    return pclose(child) == 0 && read == 2;
}

int PrintOpenSslOnly(const std::vector<unsigned char>& bulk)
{
    COpenSsl openSsl(bulk, {});
    // Only the bulk jobs run here; the text jobs are built but never timed in this mode.
    RunInterleaved({ &openSsl.bulkJobs.encrypt, &openSsl.bulkJobs.decrypt }, kRounds);
    // This format must match the fscanf in ChildFigures.
    std::printf("%.1f %.1f\n", openSsl.bulkJobs.encrypt.MegabytesPerSecond(),
                openSsl.bulkJobs.decrypt.MegabytesPerSecond());
    return 0;
}
#endif

void PrintRow(const std::string& what, double encrypt, double decrypt)
{
    std::printf("  %-46s encrypt %8.1f MB/s   decrypt %8.1f MB/s\n", what.c_str(), encrypt, decrypt);
}

void PrintRow(const std::string& what, const JobPair& jobs)
{
    PrintRow(what, jobs.encrypt.MegabytesPerSecond(), jobs.decrypt.MegabytesPerSecond());
}

void PrintRatio(const std::string& what, double encrypt, double decrypt)
{
    std::printf("  %-46s encrypt %8.2f        decrypt %8.2f\n", what.c_str(), encrypt, decrypt);
}

// A ratio above 1 means ours is faster; 400 MB/s against 500 MB/s gives 0.80, the stated goal.
void PrintRatio(const std::string& what, const JobPair& ours, const JobPair& theirs)
{
    PrintRatio(what, ours.encrypt.MegabytesPerSecond() / theirs.encrypt.MegabytesPerSecond(),
               ours.decrypt.MegabytesPerSecond() / theirs.decrypt.MegabytesPerSecond());
}

} // namespace

int main(int argc, char** argv)
{
    // Only the first argument is examined.
    const bool openSslOnly = argc > 1 && std::strcmp(argv[1], "--openssl-only") == 0;
#ifdef TESSARIN_HAVE_OPENSSL
    // libcrypto reads the capability mask while it loads, before main runs: set it
    // and start over once, so that the report compares with the software path.
    const char* mask = std::getenv("OPENSSL_ia32cap");
    // Restarts unless the mask already equals kNoAesNi; after the restart it does, so this happens
    // once. In --openssl-only mode there is no restart, so a child keeps the mask ChildFigures
    // gave it.
    if (!openSslOnly && (!mask || std::strcmp(mask, kNoAesNi) != 0)) {
        setenv("OPENSSL_ia32cap", kNoAesNi, 1);
        // execv returns only on failure, for example when OwnPath is empty.
        execv(OwnPath().c_str(), argv);
        std::fprintf(stderr, "bench_cipher: could not restart with OPENSSL_ia32cap set\n");
        return 1;
    }
    OPENSSL_init_crypto(0, nullptr);
#endif
    // Built before the branch, since both modes time this buffer.
    const std::vector<unsigned char> bulk = RandomBytes(kBulkBytes);
    if (openSslOnly) {
#ifdef TESSARIN_HAVE_OPENSSL
        return PrintOpenSslOnly(bulk);
#else
        return 1;
#endif
    }

    const std::vector<std::string> texts = SampleTexts();
    COurs ours(bulk, texts);
    // Encrypt stays before decrypt within each pair, because decrypt reads encrypt's output.
    std::vector<Job*> jobs
        = { &ours.bulkJobs.encrypt, &ours.bulkJobs.decrypt, &ours.textJobs.encrypt, &ours.textJobs.decrypt };
#ifdef TESSARIN_HAVE_OPENSSL
    COpenSsl openSsl(bulk, texts);
    for (Job* job : { &openSsl.bulkJobs.encrypt, &openSsl.bulkJobs.decrypt, &openSsl.textJobs.encrypt,
                      &openSsl.textJobs.decrypt })
        jobs.push_back(job);
#endif
    // Both ciphers' jobs share the round loop, so any slowdown of the machine falls on all of them
    // alike.
    RunInterleaved(jobs, kRounds);
    // A failed round trip is reported, but the figures still print and main still returns 0.
    if (!ours.Verified())
        std::fprintf(stderr, "bench_cipher: our round trip failed\n");

    std::printf("bench_cipher: Rijndael key 16, block 16 (AES-128), ECB; best of %d interleaved rounds\n\n",
                kRounds);
    std::printf("Ours:\n");
    PrintRow("raw ECB, " + std::to_string(kBulkBytes >> 20) + " MiB (CRijndael)", ours.bulkJobs);
    PrintRow("field cipher, " + std::to_string(kTextCount) + " texts (CTextCipher)", ours.textJobs);
#ifdef TESSARIN_HAVE_OPENSSL
    std::printf("\n%s, AES-128-ECB, OPENSSL_ia32cap=%s (no AES-NI):\n", OpenSSL_version(OPENSSL_VERSION),
                kNoAesNi);
    PrintRow("raw ECB", openSsl.bulkJobs);
    PrintRow("per text, same padding and copies", openSsl.textJobs);

    std::printf("\nRatio ours / OpenSSL without AES-NI (goal: at least 0.80):\n");
    PrintRatio("raw ECB", ours.bulkJobs, openSsl.bulkJobs);
    PrintRatio("field cipher per text", ours.textJobs, openSsl.textJobs);

    std::printf("\nFor information, OpenSSL raw ECB in a child process:\n");
    // Ours are read once and reused for both child comparisons.
    const double ourEncrypt = ours.bulkJobs.encrypt.MegabytesPerSecond();
    const double ourDecrypt = ours.bulkJobs.decrypt.MegabytesPerSecond();
    double encrypt = 0;
    double decrypt = 0;
    // Runs a child with SSSE3 also masked, for OpenSSL's plain T-table path.
    if (ChildFigures(kTablesOnly, encrypt, decrypt)) {
        PrintRow(std::string("T-tables only, ia32cap=") + kTablesOnly, encrypt, decrypt);
        PrintRatio("  ratio ours / that", ourEncrypt / encrypt, ourDecrypt / decrypt);
    }
    // nullptr removes the mask, so this child uses AES-NI where the processor has it.
    if (ChildFigures(nullptr, encrypt, decrypt)) {
        PrintRow("AES-NI", encrypt, decrypt);
        PrintRatio("  ratio ours / that", ourEncrypt / encrypt, ourDecrypt / decrypt);
    }
#else
    std::printf("\nOpenSSL not found: no comparison.\n");
#endif
    return 0;
}
