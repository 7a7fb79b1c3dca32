/*
 * Turns a list of answers into the bytes of an answers file and back. Layout names the stored
 * fields of each operation once and is compiled with Writer to append them and with Reader to fill
 * them, so both directions keep one order. EncodeAnswers gathers neighbouring answers of one
 * operation into runs, and DecodeAnswers expands them in the same sequence. The two file functions
 * add only the disk access around these.
 */
#include "tests/calc/answers/AnswerFile.h"

#include <fstream>
#include <iterator>

#include "base/Errors.h"

namespace {

// The newline belongs to the magic and is compared with the rest. Files written before a change to
// Layout would still match this text, so the two have to change together.
constexpr std::string_view kMagic = "x87 answers 1\n";

// Writer and Reader take the same calls, so that one description of the layout serves both.
class Writer {
public:
    // The references are not const only because Reader assigns through the same signatures.
    void Byte(uint8_t& b) { out_ += static_cast<char>(b); }
    void Char(char& c) { out_ += c; }
    void Word(uint64_t& w, int bytes = 8)
    {
        // Shifting puts the lowest byte first on any processor: 0x3FFF in two bytes becomes FF 3F.
        for (int i = 0; i < bytes; ++i) out_ += static_cast<char>(w >> (8 * i));
    }
    void Count(uint64_t n)
    {
        // Seven bits a byte, lowest first, the top bit meaning that more follow: 300 becomes AC
        // 02. Zero skips the loop and takes one byte.
        for (; n >= 0x80; n >>= 7) out_ += static_cast<char>(n | 0x80);
        out_ += static_cast<char>(n);
    }
    void Bits(ExtendedBits& b)
    {
        Word(b.significand);
        // The exponent must stay within 15 bits, or it would run into the sign: negative with
        // 0x3FFF gives 0xBFFF.
        uint64_t top = (b.negative ? 0x8000u : 0u) | b.exponent;
        Word(top, 2);
    }
    void Text(std::string& s)
    {
        Count(s.size());
        out_ += s;
    }
    std::string& Out() { return out_; }

private:
    std::string out_;
};

class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    bool AtEnd() const { return at_ == in_.size(); }
    uint8_t Next()
    {
        if (AtEnd()) Fail("cut short");
        return static_cast<uint8_t>(in_[at_++]);
    }
    void Byte(uint8_t& b) { b = Next(); }
    void Char(char& c) { c = static_cast<char>(Next()); }
    void Word(uint64_t& w, int bytes = 8)
    {
        w = 0;
        for (int i = 0; i < bytes; ++i) w |= uint64_t{Next()} << (8 * i);
    }
    uint64_t Count()
    {
        uint64_t n = 0;
        // Ten bytes at most, at shifts 0 to 63; if the tenth still announces another, the count is
        // refused.
        for (int shift = 0; shift < 64; shift += 7) {
            const uint8_t b = Next();
            n |= uint64_t{b & 0x7Fu} << shift;
            if ((b & 0x80) == 0) return n;
        }
        Fail("count too long");
    }
    void Bits(ExtendedBits& b)
    {
        Word(b.significand);
        uint64_t top;
        Word(top, 2);
        b.negative = (top & 0x8000) != 0;
        b.exponent = static_cast<uint16_t>(top & 0x7FFF);
    }
    void Text(std::string& s)
    {
        const uint64_t n = Count();
        // Compared with the bytes left, because at_ + n could wrap for a huge n.
        if (n > in_.size() - at_) Fail("text runs past the end");
        s = in_.substr(at_, n);
        at_ += n;
    }
    [[noreturn]] void Fail(const std::string& what) const
    {
        // The position counts from the end of the magic, which DecodeAnswers has already taken
        // off.
        throw Exception("x87 answers: " + what + " at byte " + std::to_string(at_));
    }

private:
    std::string_view in_;
    size_t at_ = 0;
};

constexpr size_t kCalculationTexts = 5;

// The fields of one answer to its operation, in the file's order.
template <class Io>
void Layout(Io& io, Answer& answer)
{
    // The operation must be set before the call, since it selects the fields. Fields it does not
    // use are not stored.
    Question& q = answer.question;
    Reply& r = answer.reply;
    switch (q.operation) {
    case Operation::Add:
    case Operation::Subtract:
    case Operation::Multiply:
        io.Bits(q.a);
        io.Bits(q.b);
        io.Bits(r.value);
        break;
    case Operation::Compare:
        io.Bits(q.a);
        io.Bits(q.b);
        io.Byte(r.flags);
        break;
    case Operation::Fields:
        io.Bits(q.a);
        io.Bits(r.value);
        io.Bits(r.second);
        break;
    case Operation::ToDouble:
        io.Bits(q.a);
        io.Byte(r.flags);
        io.Word(r.word);
        break;
    case Operation::FromDouble:
    case Operation::FromInt:
        io.Word(q.word);
        io.Bits(r.value);
        break;
    case Operation::Sqrt:
        io.Bits(q.a);
        io.Bits(r.value);
        break;
    case Operation::RoundToInteger:
        io.Bits(q.a);
        io.Word(r.word);
        break;
    case Operation::Reading:
        io.Char(q.separator);
        q.texts.resize(1);
        io.Text(q.texts[0]);
        io.Byte(r.flags);
        // The flags go first because Reader needs them to know whether a value follows.
        if (r.flags == kValue) io.Bits(r.value);
        break;
    case Operation::Calculation:
        io.Char(q.separator);
        q.texts.resize(kCalculationTexts);
        for (std::string& text : q.texts) io.Text(text);
        io.Byte(r.flags);
        io.Text(r.text);
        break;
    }
}

}  // namespace

std::string EncodeAnswers(const std::vector<Answer>& answers)
{
    Writer w;
    w.Out() += kMagic;
    for (size_t run = 0; run < answers.size();) {
        const Operation operation = answers[run].question.operation;
        // Only neighbours join a run, so the order survives: +, +, *, + gives runs of 2, 1 and 1.
        size_t end = run;
        while (end < answers.size() && answers[end].question.operation == operation) ++end;
        uint8_t code = static_cast<uint8_t>(operation);
        w.Byte(code);
        w.Count(end - run);
        for (; run < end; ++run) {
            // A copy, since Layout needs an answer it may change.
            Answer answer = answers[run];
            Layout(w, answer);
        }
    }
    return std::move(w.Out());
}

std::vector<Answer> DecodeAnswers(std::string_view bytes)
{
    if (bytes.substr(0, kMagic.size()) != kMagic) throw Exception("x87 answers: not an answers file");
    Reader in(bytes.substr(kMagic.size()));
    std::vector<Answer> answers;
    while (!in.AtEnd()) {
        const uint8_t code = in.Next();
        // Layout would read nothing for a code outside its cases, so the code is checked before
        // the cast.
        if (code < static_cast<uint8_t>(Operation::Add) || code > static_cast<uint8_t>(kLastOperation)) {
            in.Fail("unknown operation " + std::to_string(code));
        }
        const uint64_t count = in.Count();
        // Nothing is reserved from the count: one that is too large ends in Next when the bytes
        // run out.
        for (uint64_t i = 0; i < count; ++i) {
            Answer answer;
            answer.question.operation = static_cast<Operation>(code);
            Layout(in, answer);
            answers.push_back(std::move(answer));
        }
    }
    return answers;
}

std::vector<Answer> ReadAnswerFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) throw Exception("x87 answers: cannot open " + path);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return DecodeAnswers(bytes);
}

void WriteAnswerFile(const std::string& path, const std::vector<Answer>& answers)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    const std::string bytes = EncodeAnswers(answers);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) throw Exception("x87 answers: cannot write " + path);
}
