#pragma once
// One pass of the frame loop: one displayed frame.
void FramePass();

// Passes run so far.
extern unsigned long gFramePasses;
