#pragma once

// Times the window's catalogue table over a catalogue of the given size held in memory: its
// filling after a refresh, sorts by text and by number, a filter, a screenful of cells, and
// the bytes the table adds per entry.
void PrintCatalogueTableFigures(int entries, int runs);
