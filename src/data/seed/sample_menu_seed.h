#pragma once

class AppDatabase;

// Puts the sample café menu (three categories, six products, five dining tables) into a
// database that has never been seeded, and writes the marker setting "menu_seeded" = "1".
//
// Does nothing while the marker exists, whatever its value. When the marker is missing but the
// menu already holds categories, products or dining tables (a file made before the marker
// existed, or edited by hand), it writes only the marker: seeding next to them could clash
// with an existing label and would fail at every start.
//
// Runs in one transaction: on any failure nothing is written and the error is thrown.
void seedSampleMenuIfNeeded(AppDatabase &db);
