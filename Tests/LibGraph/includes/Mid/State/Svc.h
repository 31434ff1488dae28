#pragma once
int Svc();
