#pragma once

// Times the start check of one generated image: the check of a start that fits and the
// search that follows a start that does not, in MiB of image per second on one core.
void PrintStartCheckFigures(int runs);
