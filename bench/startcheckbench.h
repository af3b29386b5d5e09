#pragma once

// Times the start check of generated images, in milliseconds per MiB on one core: the check
// of a start that fits, the search that follows a start that does not, the same for an
// image off its pages (which the search refines), and the slowest of the dumps built to make
// the search slow, against that search.
void PrintStartCheckFigures(int runs);
