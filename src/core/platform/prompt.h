// IPrompt: the modal message boxes the core shows to the user. The program
// implements it with real message boxes; tests record the texts and answer as
// told.
#pragma once

class IPrompt {
 public:
  // Flags: one button set plus at most one icon, or-ed together. The values
  // are those of the classic message-box flags.
  static constexpr unsigned kOk = 0x00;
  static constexpr unsigned kIconWarning = 0x30;

  // Answers.
  static constexpr int kIdOk = 1;

  virtual ~IPrompt() = default;

  // Shows text with caption and waits for the user; returns the answer.
  virtual int MessageBox(const char* text, const char* caption, unsigned flags) = 0;
};
