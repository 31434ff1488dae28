// Placeholder of the mission query that the game view's input actions use,
// until the chapter data of the mission table exists: no map is a chapter-5
// map unless a test says so. UI thread only.
#pragma once

// Mission client: whether the current map's record belongs to chapter 5.
int  MsCliIsChapter5Map();
void MsCliPlaceholderSetChapter5Map(int on);

// Everything above back to its start.
void GameInputPlaceholderReset();
