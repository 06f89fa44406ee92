# 请在下面编写代码，完成题目要求
# 注意：请不要修改已给出的代码

fi = open("data.txt", "r", encoding="utf-8")
fo = open("result.txt", "w", encoding="utf-8")


fi.close()
fo.close()
