#pragma once
int Keys();
