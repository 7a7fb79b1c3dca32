#pragma once
// The x87 answers as a file: a magic line, then runs of answers to one operation each (the
// operation's code, how many, the answers), every field in a fixed little-endian layout whatever
// the processor, so that the file reads the same on a big-endian one. An extended value is its
// significand (8 bytes) and the sign with the exponent (2 bytes), as the x87 unit stores it;
// lengths and counts are unsigned LEB128.

#include <string>
#include <string_view>
#include <vector>

#include "tests/calc/answers/Questions.h"

std::string EncodeAnswers(const std::vector<Answer>& answers);
// Throws Exception for anything that is not such a file.
std::vector<Answer> DecodeAnswers(std::string_view bytes);

std::vector<Answer> ReadAnswerFile(const std::string& path);
void WriteAnswerFile(const std::string& path, const std::vector<Answer>& answers);
