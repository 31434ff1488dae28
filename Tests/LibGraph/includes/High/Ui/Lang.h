// Built into Low_Const, standing in the folder of High_Ui.
#pragma once
int Lang();
