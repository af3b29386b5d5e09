#pragma once

// Times the start check of generated images: the check of a start that fits and the search
// that follows a start that does not, in MiB of image per second on one core, and the
// slowest of the dumps built to make the search slow, against that search.
void PrintStartCheckFigures(int runs);
