// A camera that has gone silent. Within one sequence of exchanges (a constructor's reading, an
// update) the first answer that does not come at all means the camera is not listening: the
// rest of the sequence sends nothing more and fails at once as silence does, instead of
// waiting out every answer's deadline. A refusal, by contrast, is an answer, and the sequence
// goes on. Outside a sequence every exchange is tried.
#pragma once

#include "TbAnswerReader.h"

namespace tbcamlib {

class TbCameraSilence {
 public:
  // The sequence lasts as long as this object; silence is forgotten when it ends.
  class Sequence {
   public:
    explicit Sequence(const TbCameraSilence& aSilence) : mSilence(aSilence) {
      mSilence.mActive = true;
      mSilence.mSilent = false;
    }
    ~Sequence() {
      mSilence.mActive = false;
      mSilence.mSilent = false;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;

   private:
    const TbCameraSilence& mSilence;
  };

  // Whether the camera went silent earlier in the running sequence.
  bool IsSilent() const { return mActive && mSilent; }
  // An answer as it ended: nothing at all before its deadline silences the sequence.
  void Note(const AnswerResult& aAnswer) const {
    if (mActive && aAnswer.IsSilent()) mSilent = true;
  }
  // A read that brought nothing at all.
  void NoteNoAnswer() const {
    if (mActive) mSilent = true;
  }

 private:
  mutable bool mActive = false;
  mutable bool mSilent = false;
};

}  // namespace tbcamlib
