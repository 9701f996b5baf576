// How many serial handles the libraries under test hold open: the test program stands in for
// pfserial's OpenCom and CloseCom (its own definitions come first for every library it loads)
// and hands each call on to pfserial.
#pragma once

int PfOpenSerialHandles();
// The next aCount closes report failure (0); the handle is closed all the same, so a test
// leaks nothing.
void PfFailSerialCloses(int aCount);
